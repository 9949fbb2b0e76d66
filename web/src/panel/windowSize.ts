// The panel window's size and the position of its arrow.

export const PANEL_WIDTH = 640;
export const MIN_HEIGHT = 200;
export const MAX_HEIGHT = 460;
const CHROME_PX = 12;
const ARROW_MIN_X = 28;
const ARROW_MAX_X = 612;

/** The window height for the heights of the top bar, the screen and the action bar. */
export function panelHeight(topBar: number, screen: number, actionBar: number): number {
  const height = Math.round(topBar + screen + actionBar + CHROME_PX);
  return Math.min(MAX_HEIGHT, Math.max(MIN_HEIGHT, height));
}

/** Where the arrow is drawn, kept inside the panel's rounded corners. */
export function arrowLeft(x: number): number {
  return Math.min(ARROW_MAX_X, Math.max(ARROW_MIN_X, x));
}
