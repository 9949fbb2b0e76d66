// Lengths of time as the pages write them.

/** "45m", "2h", "1.5h". */
export function shortMinutes(m: number): string {
  if (m < 60) return `${m}m`;
  const hours = m / 60;
  if (Number.isInteger(hours)) return `${hours}h`;
  return `${hours.toFixed(1).replace(/\.0$/, "")}h`;
}

/** "45m", "2h", "1h 5m". */
export function hoursMinutes(m: number): string {
  const total = Math.max(0, Math.round(m));
  if (total < 60) return `${total}m`;
  const h = Math.floor(total / 60);
  const rest = total % 60;
  return rest ? `${h}h ${rest}m` : `${h}h`;
}

/** "1 hour 30 minutes"; "1 minute" for anything under half a minute. */
export function durationWords(s: number): string {
  const minutes = Math.max(0, Math.round(s / 60));
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  const parts: string[] = [];
  if (h) parts.push(plural(h, "hour"));
  if (m) parts.push(plural(m, "minute"));
  return parts.length ? parts.join(" ") : "1 minute";
}

/** "h:mm:ss" with hours, else "mm:ss". */
export function countdown(s: number): string {
  const total = Math.max(0, Math.round(s));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const sec = total % 60;
  const two = (n: number) => String(n).padStart(2, "0");
  return h ? `${h}:${two(m)}:${two(sec)}` : `${two(m)}:${two(sec)}`;
}

/** "1 task", "3 tasks", or the given plural form. */
export function plural(n: number, word: string, words: string = `${word}s`): string {
  return `${n} ${n === 1 ? word : words}`;
}
