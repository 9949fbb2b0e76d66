// The floating button at the bottom right that opens the guide.
import { Quib } from "../mascot/Quib";

export function GuideButton({ onPress }: { onPress: () => void }) {
  return (
    <button type="button" className="tm-guide tm-btn" aria-label="Need help?" title="Need help?" onClick={onPress}>
      <Quib pose="idle" size={40} />
      <span className="tm-guide-tip" aria-hidden="true">
        Need help?
      </span>
    </button>
  );
}
