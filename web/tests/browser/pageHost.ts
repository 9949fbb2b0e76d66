// The address that opens one of the program's pages. tamsel-sim serves them from
// its embedded table; `?token=` becomes the session cookie and the page address
// loses the token on the redirect.
import type { Sim } from "./sim";

export function pageUrl(sim: Sim, page: string, hash = ""): string {
  return new URL(`/${page}.html?token=${sim.token}${hash}`, sim.url).toString();
}
