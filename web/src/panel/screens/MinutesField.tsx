// The field for a length of one's own in minutes, with its label and "min"
// after it: a block's length, more focus time, a task's time.

export function MinutesField({
  id,
  label,
  min,
  max,
  value,
  onChange,
  asText = false,
  onEnter,
  onBlur,
}: {
  id: string;
  label: string;
  min: number;
  max: number;
  value: string;
  onChange: (text: string) => void;
  /** A text field with a numeric keyboard rather than a number field. */
  asText?: boolean;
  /** Enter in the field; without it Enter does what the page does by default. */
  onEnter?: () => void;
  onBlur?: () => void;
}) {
  return (
    <label className="tm-field-row">
      <span className="tm-label">{label}</span>
      <input
        id={id}
        type={asText ? "text" : "number"}
        inputMode={asText ? "numeric" : undefined}
        min={min}
        max={max}
        step={5}
        value={value}
        onChange={(e) => onChange(e.target.value)}
        onBlur={onBlur}
        onKeyDown={
          onEnter &&
          ((e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              onEnter();
            }
          })
        }
      />
      <span className="tm-muted">min</span>
    </label>
  );
}
