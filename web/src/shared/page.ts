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

/** Every page's start: mark the preview, render the top component in strict mode. */
export function startPage(Top: ComponentType): void {
  markPreview();
  const element = document.getElementById("root");
  if (!element) throw new Error("the page has no element #root");
  createRoot(element).render(createElement(StrictMode, null, createElement(Top)));
}
