// The field under a site list: Enter adds what was typed as a bare domain.
import { useState } from "react";
import { normalizeDomain } from "../../format";
import { usePanel } from "../screen";

const DOMAIN_MAX = 80;

export function DomainField({
  label,
  placeholder,
  example,
  isListed,
  add,
}: {
  label: string;
  placeholder: string;
  /** The domain the rejection names: "Type a site like {example}." */
  example: string;
  isListed: (domain: string) => boolean;
  add: (domain: string) => Promise<unknown>;
}) {
  const panel = usePanel();
  const [text, setText] = useState("");

  const submit = () => {
    if (!text.trim()) return;
    const domain = normalizeDomain(text);
    if (!domain) {
      panel.showToast("error", `Type a site like ${example}.`);
      return;
    }
    if (isListed(domain)) {
      setText("");
      return;
    }
    void panel.run(() => add(domain), { then: () => setText("") });
  };

  return (
    <input
      className="tm-wide-field tm-domain-field"
      type="text"
      maxLength={DOMAIN_MAX}
      aria-label={label}
      placeholder={placeholder}
      autoComplete="off"
      spellCheck={false}
      value={text}
      onChange={(e) => setText(e.target.value)}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          submit();
        }
      }}
    />
  );
}
