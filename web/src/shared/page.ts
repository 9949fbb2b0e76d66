// Starting a page, and the two helpers of the browser preview.
import { StrictMode, createElement, type ComponentType } from "react";
import { createRoot } from "react-dom/client";
import { isNative } from "./bridge";

/** In the browser preview, the page address's query parameter `name`; null in the app. */
export function previewParam(name: string): string | null {
  if (isNative) return null;
  return new URLSearchParams(location.search).get(name);
}

/** In the browser preview, marks the page so that the styles draw the backdrop. */
export function markPreview(): void {
  if (isNative) return;
  document.documentElement.classList.add("tm-preview");
}

/**
 * Marks a page that another page frames (the simulated desktop shows each window
 * so, over its wallpaper): only there, and in the preview, does anything lie
 * under the page's frosted cards.
 */
export function markFramed(): void {
  if (window.parent !== window) document.documentElement.classList.add("tm-framed");
}

const WINDOW_HIDDEN = "tm-window-hidden";

/**
 * Marks the page while its window is hidden, so that the styles rest what only
 * matters on screen (the mascot's movements). Every page follows the document's
 * visibility; the panel also counts itself hidden as its window loses focus.
 */
export function markWindowHidden(hidden: boolean): void {
  document.documentElement.classList.toggle(WINDOW_HIDDEN, hidden);
}

function followVisibility(): void {
  const follow = () => markWindowHidden(document.visibilityState === "hidden");
  document.addEventListener("visibilitychange", follow);
  follow();
}

/** Every page's start: mark the preview or a framed page, follow the window's visibility, render the top component in strict mode. */
export function startPage(Top: ComponentType): void {
  markPreview();
  markFramed();
  followVisibility();
  const element = document.getElementById("root");
  if (!element) throw new Error("the page has no element #root");
  createRoot(element).render(createElement(StrictMode, null, createElement(Top)));
}
