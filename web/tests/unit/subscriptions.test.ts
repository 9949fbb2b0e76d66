import { describe, expect, it, vi } from "vitest";
import { keepSubscriptions } from "../../src/shared/subscriptions";
import type { Unsubscribe } from "../../src/shared/events";

/** A subscription whose answer the test gives when it likes. */
function pendingSubscription() {
  const unsubscribe = vi.fn<Unsubscribe>();
  let resolve!: (u: Unsubscribe) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<Unsubscribe>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, unsubscribe, open: () => resolve(unsubscribe), fail: () => reject(new Error("no channel")) };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("subscriptions kept while mounted", () => {
  it("ends every opened subscription once when it ends", async () => {
    const a = pendingSubscription();
    const b = pendingSubscription();
    const end = keepSubscriptions([a.promise, b.promise]);
    a.open();
    b.open();
    await settle();
    expect(a.unsubscribe).not.toHaveBeenCalled();
    end();
    end();
    expect(a.unsubscribe).toHaveBeenCalledTimes(1);
    expect(b.unsubscribe).toHaveBeenCalledTimes(1);
  });

  it("ends at once a subscription that opens after the end", async () => {
    const early = pendingSubscription();
    const late = pendingSubscription();
    const end = keepSubscriptions([early.promise, late.promise]);
    early.open();
    await settle();
    end();
    expect(late.unsubscribe).not.toHaveBeenCalled();
    late.open();
    await settle();
    expect(late.unsubscribe).toHaveBeenCalledTimes(1);
    expect(early.unsubscribe).toHaveBeenCalledTimes(1);
  });

  it("keeps the others when one fails to open", async () => {
    const failing = pendingSubscription();
    const working = pendingSubscription();
    const end = keepSubscriptions([failing.promise, working.promise]);
    failing.fail();
    working.open();
    await settle();
    end();
    expect(working.unsubscribe).toHaveBeenCalledTimes(1);
    expect(failing.unsubscribe).not.toHaveBeenCalled();
  });
});
