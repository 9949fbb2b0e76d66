// A route whose screen has not been built yet: it shows nothing.
export function EmptyScreen() {
  return null;
}
