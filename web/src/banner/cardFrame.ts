import type { AnimationEvent } from "react";
import type { Nudge } from "../shared";

/** What a card needs from the page. */
export interface CardProps {
  nudge: Nudge;
  leaving: boolean;
  /** A button of the card: the card leaves and the action is sent. */
  act: (action: string) => void;
  /** A timer of the card: the action is sent, the card stays until it is hidden. */
  send: (action: string) => void;
}

/** Every card: the page's props plus its class and the end of its slide-out. */
export interface CardFrameProps extends CardProps {
  className: string;
  onAnimationEnd: (event: AnimationEvent<HTMLElement>) => void;
}
