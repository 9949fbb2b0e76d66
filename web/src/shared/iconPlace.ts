// Where the program's icon is, as the pages name it: a Linux desktop shows it
// in the tray of its panel (wherever the panel is); the simulated desktop, like
// the system it stands for, in the menu bar at the top of the screen.
import { desktopHandler } from "./transport";

export type IconPlace = "tray" | "menu bar";

/** The place of the icon on the desktop the page runs on. */
export function iconPlace(host: object = globalThis): IconPlace {
  return desktopHandler(host) ? "tray" : "menu bar";
}
