// The format module: shared constants and the text formats of the pages.
export * from "./constants";
export * from "./durations";
export * from "./clock";
export * from "./dates";
export * from "./schedules";
export * from "./text";
