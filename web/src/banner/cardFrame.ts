import type { AnimationEvent } from "react";
import type { CardProps } from "./Banner";

/** Every card: the page's props plus its class and the end of its slide-out. */
export interface CardFrameProps extends CardProps {
  className: string;
  onAnimationEnd: (event: AnimationEvent<HTMLElement>) => void;
}
