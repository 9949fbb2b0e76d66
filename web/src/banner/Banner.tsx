// The nudge banner's page: check-ins, drift nudges and the hourly chime as cards
// that drop in from the top. A card leaves on a button, its own timer or the matching
// `nudge_hide`, slides up, and the page shows nothing once its slide-out ends; a
// new nudge replaces the card at once.
import { useCallback, useReducer, type AnimationEvent } from "react";
import { useNudgeFeed } from "../feed/feed";
import { api, type Nudge, type NudgeKind } from "../shared";
import type { CardProps } from "./cardFrame";
import { CheckinCard } from "./CheckinCard";
import { ChimeCard } from "./ChimeCard";
import { DriftCard } from "./DriftCard";

const KINDS = ["checkin", "drift", "chime"] as const;
const DEMO_EVERY_MS = 11000;

export interface BannerState {
  nudge: Nudge | null;
  leaving: boolean;
  /** Raised by every nudge shown, so that each gets a card of its own. */
  shows: number;
}

export type BannerAction =
  | { type: "show"; nudge: Nudge }
  | { type: "hide"; kind: NudgeKind }
  | { type: "leave" }
  | { type: "gone"; shows: number };

export const EMPTY_BANNER: BannerState = { nudge: null, leaving: false, shows: 0 };

export function bannerReducer(state: BannerState, action: BannerAction): BannerState {
  switch (action.type) {
    case "show":
      return { nudge: action.nudge, leaving: false, shows: state.shows + 1 };
    case "hide":
      return state.nudge && state.nudge.kind === action.kind ? { ...state, leaving: true } : state;
    case "leave":
      return state.nudge ? { ...state, leaving: true } : state;
    case "gone":
      return state.shows === action.shows && state.leaving ? { ...state, nudge: null, leaving: false } : state;
  }
}

function send(action: string): void {
  // The native side decides what follows; a failure leaves nothing to do here.
  api.nudgeAction(action).catch(() => undefined);
}

export function Banner() {
  const [state, dispatch] = useReducer(bannerReducer, EMPTY_BANNER);
  useNudgeFeed({
    kinds: KINDS,
    demoEveryMs: DEMO_EVERY_MS,
    onShow: (nudge) => dispatch({ type: "show", nudge }),
    onHide: (kind) => dispatch({ type: "hide", kind }),
  });
  // Stable, so that a card's own timer is not started anew by a render of the page.
  const act = useCallback((action: string) => {
    dispatch({ type: "leave" });
    send(action);
  }, []);
  const { nudge, leaving, shows } = state;
  if (!nudge) return null;

  const props: CardProps = { nudge, leaving, act };
  const onAnimationEnd = (event: AnimationEvent<HTMLElement>) => {
    if (event.target !== event.currentTarget || !event.animationName.startsWith("tm-banner-out")) return;
    dispatch({ type: "gone", shows });
  };
  const className = `tm-banner-card tm-glass is-${nudge.kind}${leaving ? " is-leaving" : ""}`;
  return (
    <div className="tm-banner">
      {nudge.kind === "checkin" ? (
        <CheckinCard key={shows} className={className} onAnimationEnd={onAnimationEnd} {...props} />
      ) : nudge.kind === "drift" ? (
        <DriftCard key={shows} className={className} onAnimationEnd={onAnimationEnd} {...props} />
      ) : (
        <ChimeCard key={shows} className={className} onAnimationEnd={onAnimationEnd} {...props} />
      )}
    </div>
  );
}
