// Which side the page talks to. Pages built into the program talk to the native
// side through the desktop's transport (the desktop program's message handler
// when the page runs in one of its windows, HTTP on the simulated desktop); the
// development server (`vite`) serves them as a browser preview with sample data
// instead.
import {
  HttpTransport,
  WebKitTransport,
  desktopHandler,
  windowOfPath,
  type Transport,
} from "./transport";

/** True when the page runs in one of the program's windows. */
export const isNative: boolean = !import.meta.env.DEV;

let transport: Transport | null = null;

/** The page's transport; only in the app. */
export function bridge(): Transport {
  if (!transport) {
    const window = windowOfPath(location.pathname);
    const handler = desktopHandler();
    transport = handler ? new WebKitTransport(window, handler) : new HttpTransport(window);
  }
  return transport;
}

/** Calls a native command; the promise rejects with the command's error text. */
export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  return bridge().invoke(cmd, args) as Promise<T>;
}

/**
 * Subscribes to an event from any source: `callback` gets the payload only. The
 * promise gives the unsubscribe function, which removes the local listener and
 * then tells the native side.
 */
export async function subscribe<T>(
  event: string,
  callback: (payload: T) => void,
): Promise<() => void> {
  const channel = bridge();
  let live = true;
  const id = await channel.listen(event, (payload) => {
    if (live) callback(payload as T);
  });
  return () => {
    live = false;
    void channel.unlisten(event, id);
  };
}

/** Whether the page's window is shown; a failed question counts as shown. */
export async function windowIsVisible(): Promise<boolean> {
  try {
    const label = bridge().window;
    return (await invoke<boolean>("plugin:window|is_visible", { label })) !== false;
  } catch {
    return true;
  }
}

/** Sets the page's window to a logical size; failures are ignored. */
export async function setWindowSize(width: number, height: number): Promise<void> {
  try {
    const label = bridge().window;
    await invoke("plugin:window|set_size", { label, value: { Logical: { width, height } } });
  } catch {
    // The window keeps its size.
  }
}
