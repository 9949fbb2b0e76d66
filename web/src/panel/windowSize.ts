// The panel window's size and the position of its arrow.

export const PANEL_WIDTH = 640;
export const MIN_HEIGHT = 200;
export const MAX_HEIGHT = 460;
const CHROME_PX = 12;
// The arrow stands above the panel, which starts this much lower (panel.css):
// the window is that much taller, or the panel's body would scroll by as much.
const ARROW_PX = 10;
const ARROW_MIN_X = 28;
const ARROW_MAX_X = 612;

/** The window height for the heights of the top bar, the screen and the action bar, with or without the arrow. */
export function panelHeight(topBar: number, screen: number, actionBar: number, arrow: boolean): number {
  const height = Math.round(topBar + screen + actionBar + CHROME_PX + (arrow ? ARROW_PX : 0));
  return Math.min(MAX_HEIGHT, Math.max(MIN_HEIGHT, height));
}

/** Where the arrow is drawn, kept inside the panel's rounded corners. */
export function arrowLeft(x: number): number {
  return Math.min(ARROW_MAX_X, Math.max(ARROW_MIN_X, x));
}
