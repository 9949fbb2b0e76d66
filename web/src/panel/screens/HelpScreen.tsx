// The guide: a typed or spoken question, its answer read aloud, its steps, and
// the screen that does it.
import { useEffect, useRef, useState } from "react";
import { Quib } from "../../mascot/Quib";
import { BackHeader, Card, Row, Switch, Thinking, VoiceWave } from "../blocks";
import { usePanel } from "../screen";
import { HELP_VOICE_KEY, readFlag, writeFlag } from "../storage";
import { answerFor, SUGGESTIONS, type GuideEntry } from "./guide";
import { hasRecognition, hasSynthesis, listen, speak, stopSpeaking, type Recognition } from "./speech";
import "./day.css";
import "./settings.css";

const THINKING_MS = 700;

interface Asked {
  question: string;
  thinking: boolean;
  entry: GuideEntry | null;
}

export function HelpScreen() {
  const panel = usePanel();
  const [draft, setDraft] = useState("");
  const [asked, setAsked] = useState<Asked | null>(null);
  const [listening, setListening] = useState(false);
  const [speaking, setSpeaking] = useState(false);
  const [voice, setVoice] = useState(() => readFlag(HELP_VOICE_KEY));
  const voiceRef = useRef(voice);
  voiceRef.current = voice;
  const pending = useRef<ReturnType<typeof setTimeout>>();
  const recognition = useRef<Recognition | null>(null);
  const synthesis = hasSynthesis();
  const canListen = hasRecognition();

  const say = (text: string) =>
    speak(
      text,
      () => setSpeaking(true),
      () => setSpeaking(false),
    );
  const hush = () => {
    stopSpeaking();
    setSpeaking(false);
  };
  const stopListening = () => {
    recognition.current?.stop();
    recognition.current = null;
    setListening(false);
  };

  const ask = (text: string, entry?: GuideEntry) => {
    const question = text.trim();
    if (!question) return;
    hush();
    stopListening();
    clearTimeout(pending.current);
    setDraft("");
    setAsked({ question, thinking: true, entry: null });
    pending.current = setTimeout(() => {
      const found = entry ?? answerFor(question);
      setAsked({ question, thinking: false, entry: found });
      if (found && voiceRef.current) say(found.answer);
    }, THINKING_MS);
  };
  const askRef = useRef(ask);
  askRef.current = ask;

  const startOver = () => {
    clearTimeout(pending.current);
    hush();
    setAsked(null);
  };

  // Leaving the screen ends the pending answer, speech and listening.
  useEffect(
    () => () => {
      clearTimeout(pending.current);
      stopSpeaking();
      recognition.current?.abort();
    },
    [],
  );

  useEffect(() => {
    if (!canListen || asked) {
      panel.setAction(null);
      return;
    }
    panel.setAction({
      label: listening ? "Stop listening" : "Ask by voice",
      onPress: () => {
        if (recognition.current) {
          stopListening();
          return;
        }
        hush();
        setListening(true);
        recognition.current = listen(
          (text) => askRef.current(text),
          () => {
            recognition.current = null;
            setListening(false);
          },
        );
      },
    });
  });

  if (!asked) {
    return (
      <div className="tm-settings tm-help">
        <header className="tm-help-head">
          <Quib pose="wave" size={28} />
          <div>
            <h1>Ask the guide</h1>
            <p className="tm-muted">
              {canListen ? "Type a question, or tap Ask by voice below." : "Type a question and press Enter."}
            </p>
          </div>
        </header>
        <div className="tm-ask">
          <input
            id="tm-ask"
            className="tm-wide-field"
            aria-label="Ask a question"
            autoFocus
            placeholder={listening ? "Say what you want to do" : "I want to…"}
            value={draft}
            onChange={(e) => setDraft(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault();
                ask(draft);
              }
            }}
          />
          <span className="tm-muted tm-ask-hint">{listening ? "Listening…" : "Enter ↵"}</span>
        </div>
        <Suggestions onAsk={ask} title="Try asking" />
      </div>
    );
  }

  const { entry } = asked;
  return (
    <div className="tm-settings tm-help">
      <BackHeader title={asked.question} onBack={startOver} />
      {asked.thinking ? (
        <Thinking />
      ) : entry ? (
        <>
          <Card>
            <div className="tm-voice-line">
              <span className={speaking ? "tm-voice is-speaking" : "tm-voice"}>
                <VoiceWave />
              </span>
              <span className="tm-muted">{speaking ? "Speaking…" : voice ? "Voice reply" : "Voice off"}</span>
              {synthesis && (
                <span className="tm-voice-switch">
                  <span className="tm-muted">Read it to me</span>
                  <Switch
                    on={voice}
                    label="Read it to me"
                    onChange={(on) => {
                      setVoice(on);
                      writeFlag(HELP_VOICE_KEY, on);
                      if (on) say(entry.answer);
                      else hush();
                    }}
                  />
                </span>
              )}
            </div>
            <p className="tm-answer">{entry.answer}</p>
          </Card>
          <Card title="Steps">
            <ol className="tm-steps">
              {entry.steps.map((step) => (
                <li key={step}>{step}</li>
              ))}
            </ol>
          </Card>
          <Card>
            <Row
              title="Show me"
              sub={entry.routeLine}
              onOpen={() => {
                hush();
                panel.go(entry.route, entry.params);
              }}
            />
          </Card>
        </>
      ) : (
        <Suggestions
          onAsk={ask}
          title="I'm not sure about that one yet. These are things I can help with:"
        />
      )}
    </div>
  );
}

function Suggestions({ title, onAsk }: { title: string; onAsk: (text: string, entry: GuideEntry) => void }) {
  return (
    <section className="tm-suggestions">
      <p className="tm-label">{title}</p>
      <div className="tm-suggestion-list">
        {SUGGESTIONS.map((entry) => (
          <button
            key={entry.question}
            type="button"
            className="tm-suggestion tm-btn"
            onClick={() => onAsk(entry.question, entry)}
          >
            {entry.question}
          </button>
        ))}
      </div>
    </section>
  );
}
