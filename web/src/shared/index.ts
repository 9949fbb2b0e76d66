// The shared page module: every page loads it first.
import "./theme.css";
import { isNative } from "./bridge";
import { nativeCommands, type Commands } from "./nativeCommands";
import { previewCommands } from "./preview";

export { isNative, invoke, subscribe, windowIsVisible, setWindowSize } from "./bridge";
export { nativeCommands } from "./nativeCommands";
export type { Commands, PermissionName, UnblockKind } from "./nativeCommands";
export { events, type Unsubscribe } from "./events";
export { keepSubscriptions, useSubscriptions } from "./subscriptions";
export { previewCommands, makePreviewCommands } from "./preview";
export { sampleSnapshot, DEFAULT_SOCIAL_SITES } from "./sampleData";
export { errorCode, errorDetail, errorText } from "./errors";
export { newId, nowIso } from "./ids";
export { iconPlace, type IconPlace } from "./iconPlace";
export { previewParam, markPreview, markWindowHidden, startPage } from "./page";
export type * from "./types";

/** The commands a page calls: the native side in the app, the sample state in a browser. */
export const api: Commands = isNative ? nativeCommands : previewCommands;
