import type { AnimationEvent } from "react";
import type { Nudge } from "../shared";

/** What a card needs from the page. */
export interface CardProps {
  nudge: Nudge;
  leaving: boolean;
  /**
   * A button of the card or the end of its own timer: the card leaves and the
   * action is sent. The card leaves whatever the native side answers.
   */
  act: (action: string) => void;
}

/** Every card: the page's props plus its class and the end of its slide-out. */
export interface CardFrameProps extends CardProps {
  className: string;
  onAnimationEnd: (event: AnimationEvent<HTMLElement>) => void;
}
