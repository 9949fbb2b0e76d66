// The web view's speech: reading an answer aloud and hearing one question, when
// the web view offers them.

interface RecognitionResultEvent {
  results: ArrayLike<ArrayLike<{ transcript: string }>>;
}

export interface Recognition {
  lang: string;
  interimResults: boolean;
  onresult: ((event: RecognitionResultEvent) => void) | null;
  onend: (() => void) | null;
  onerror: (() => void) | null;
  start(): void;
  stop(): void;
  abort(): void;
}

type RecognitionConstructor = new () => Recognition;

function recognitionConstructor(): RecognitionConstructor | null {
  const w = window as unknown as {
    SpeechRecognition?: RecognitionConstructor;
    webkitSpeechRecognition?: RecognitionConstructor;
  };
  return w.SpeechRecognition ?? w.webkitSpeechRecognition ?? null;
}

export const hasSynthesis = (): boolean => typeof window.speechSynthesis !== "undefined";
export const hasRecognition = (): boolean => recognitionConstructor() !== null;

const RATE = 1;
const PITCH = 1.05;

/** Speaks a text after cancelling what was being said; `onEnd` runs when it stops. */
export function speak(text: string, onStart: () => void, onEnd: () => void): void {
  if (!hasSynthesis()) return;
  window.speechSynthesis.cancel();
  const utterance = new SpeechSynthesisUtterance(text);
  utterance.rate = RATE;
  utterance.pitch = PITCH;
  utterance.onstart = onStart;
  utterance.onend = onEnd;
  utterance.onerror = onEnd;
  window.speechSynthesis.speak(utterance);
}

export function stopSpeaking(): void {
  if (hasSynthesis()) window.speechSynthesis.cancel();
}

/** Listens for one question in the browser's language; null when recognition is missing. */
export function listen(onText: (text: string) => void, onStop: () => void): Recognition | null {
  const Make = recognitionConstructor();
  if (!Make) return null;
  const recognition = new Make();
  recognition.lang = navigator.language || "en-US";
  recognition.interimResults = false;
  recognition.onresult = (event) => {
    const text = event.results[0]?.[0]?.transcript ?? "";
    onText(text);
  };
  recognition.onend = onStop;
  recognition.onerror = onStop;
  try {
    recognition.start();
  } catch {
    onStop();
    return null;
  }
  return recognition;
}
