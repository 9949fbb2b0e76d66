// The handlers a transport keeps for its page's `listen` calls, by event and id.

import type { EventHandler } from "./transport";

export class Listeners {
  private readonly byEvent = new Map<string, Map<number, EventHandler>>();
  private nextId = 1;

  /**
   * Keeps `handler` for `event`; answers its id, and whether `event` is new to
   * this transport (it then has to start hearing it).
   */
  add(event: string, handler: EventHandler): { id: number; isNewEvent: boolean } {
    const id = this.nextId++;
    let forEvent = this.byEvent.get(event);
    const isNewEvent = !forEvent;
    if (!forEvent) {
      forEvent = new Map();
      this.byEvent.set(event, forEvent);
    }
    forEvent.set(id, handler);
    return { id, isNewEvent };
  }

  remove(event: string, id: number): void {
    this.byEvent.get(event)?.delete(id);
  }

  deliver(event: string, payload: unknown): void {
    // Copied first: a handler may unlisten while the event is delivered.
    const forEvent = [...(this.byEvent.get(event)?.values() ?? [])];
    for (const handler of forEvent) handler(payload);
  }
}
