// Quib, the mascot: a padlock with a face, arms and legs, drawn inline. The
// banner, the strip and the panel share it; quib.css moves it per pose. Its parts
// carry classes of their own (figure, torso, legs, arms, shackle, eyes, mouth) so
// that each movement turns around its own joint.
import "./quib.css";

export type QuibPose = "wave" | "idle" | "celebrate" | "dance" | "run" | "sit" | "sad" | "unlock";

export interface QuibProps {
  pose?: QuibPose;
  size?: number;
  color?: string;
  talking?: boolean;
  className?: string;
}

const DARK = "#15171C";
const GREY = "#2B2F38";

type Eyes = "open" | "lids" | "happy";
type Mouth = "smile" | "open" | "frown";

const FACES: Record<QuibPose, { eyes: Eyes; mouth: Mouth }> = {
  wave: { eyes: "open", mouth: "smile" },
  idle: { eyes: "open", mouth: "smile" },
  celebrate: { eyes: "happy", mouth: "open" },
  dance: { eyes: "happy", mouth: "smile" },
  run: { eyes: "open", mouth: "smile" },
  sit: { eyes: "open", mouth: "smile" },
  sad: { eyes: "lids", mouth: "frown" },
  unlock: { eyes: "happy", mouth: "smile" },
};

function EyesPart({ eyes, body }: { eyes: Eyes; body: string }) {
  if (eyes === "happy") {
    return (
      <g className="quib-eyes" fill="none" stroke={DARK} strokeWidth={3.2} strokeLinecap="round">
        <path d="M40 84 q6 -8 12 0" />
        <path d="M68 84 q6 -8 12 0" />
      </g>
    );
  }
  return (
    <g className="quib-eyes">
      <ellipse cx={46} cy={82} rx={6} ry={8} fill={DARK} />
      <ellipse cx={74} cy={82} rx={6} ry={8} fill={DARK} />
      <circle cx={48} cy={79} r={2} fill="#fff" />
      <circle cx={76} cy={79} r={2} fill="#fff" />
      {eyes === "lids" && (
        <>
          <rect x={38} y={72} width={16} height={8} fill={body} />
          <rect x={66} y={72} width={16} height={8} fill={body} />
          <path d="M38 80 h16 M66 80 h16" stroke={DARK} strokeWidth={2.4} />
        </>
      )}
    </g>
  );
}

function MouthPart({ mouth }: { mouth: Mouth }) {
  if (mouth === "open") return <path className="quib-mouth" d="M51 96 q9 14 18 0 z" fill={DARK} />;
  const d = mouth === "smile" ? "M52 98 q8 7 16 0" : "M52 102 q8 -6 16 0";
  return (
    <path className="quib-mouth" d={d} fill="none" stroke={DARK} strokeWidth={3} strokeLinecap="round" />
  );
}

const CONFETTI: Array<[number, number, string | null]> = [
  [10, 6, null],
  [30, 0, "#3B82F6"],
  [56, 4, "#16A34A"],
  [80, 0, "#FACC15"],
  [100, 8, "#8B5CF6"],
  [66, 12, null],
];

export function Quib({ pose = "idle", size = 96, color = "#F2762E", talking = false, className }: QuibProps) {
  const face = FACES[pose] ?? FACES.idle;
  const classes = ["quib", `pose-${pose}`, talking ? "is-talking" : "", className ?? ""]
    .filter(Boolean)
    .join(" ");
  return (
    <svg
      className={classes}
      width={size}
      height={size * 1.25}
      viewBox="0 0 120 150"
      aria-hidden="true"
      focusable="false"
      overflow="visible"
    >
      {pose === "sit" && (
        <g className="quib-bench">
          <rect x={-14} y={121} width={148} height={34} rx={6} fill={GREY} />
          <rect x={-6} y={127} width={132} height={28} rx={2} fill="#E9EEF7" />
        </g>
      )}
      {pose === "run" && (
        <g className="quib-speed" stroke={DARK} strokeWidth={3} strokeLinecap="round" opacity={0.5}>
          <path className="quib-speed-line" d="M-2 76 h-14" />
          <path className="quib-speed-line" d="M0 96 h-18" />
          <path className="quib-speed-line" d="M-4 114 h-12" />
        </g>
      )}
      <g className="quib-figure">
        <g className="quib-legs" stroke={GREY} strokeWidth={5} strokeLinecap="round">
          <g className="quib-leg quib-leg-left">
            <path d="M46 121 v15" />
            <ellipse cx={44} cy={138} rx={6.5} ry={3.6} fill={GREY} stroke="none" />
          </g>
          <g className="quib-leg quib-leg-right">
            <path d="M74 121 v15" />
            <ellipse cx={76} cy={138} rx={6.5} ry={3.6} fill={GREY} stroke="none" />
          </g>
        </g>
        <g className="quib-torso">
          <path
            className="quib-shackle"
            d="M38 56 V38 A22 22 0 0 1 82 38 V56"
            fill="none"
            stroke={GREY}
            strokeWidth={9}
            strokeLinecap="round"
          />
          <g className="quib-arms" fill="none" stroke={GREY} strokeWidth={5} strokeLinecap="round">
            <path className="quib-arm quib-arm-left" d="M22 92 Q11 98 9 109" />
            <path className="quib-arm quib-arm-right" d="M98 92 Q109 98 111 109" />
          </g>
          <g className="quib-body">
            <rect x={18} y={50} width={84} height={72} rx={30} fill={color} />
            <ellipse cx={42} cy={63} rx={15} ry={7} fill="#fff" opacity={0.3} />
            <EyesPart eyes={face.eyes} body={color} />
            <ellipse cx={34} cy={96} rx={6} ry={3.5} fill="#fff" opacity={0.35} />
            <ellipse cx={86} cy={96} rx={6} ry={3.5} fill="#fff" opacity={0.35} />
            <MouthPart mouth={face.mouth} />
            <g opacity={0.28}>
              <circle cx={60} cy={111} r={2.6} fill={DARK} />
              <path d="M60 112 v4" stroke={DARK} strokeWidth={2.2} />
            </g>
          </g>
        </g>
      </g>
      {pose === "celebrate" && (
        <g className="quib-confetti">
          {CONFETTI.map(([x, y, fill], i) => (
            <rect key={i} className="quib-confetti-piece" x={x} y={y} width={6} height={10} rx={1.5} fill={fill ?? color} />
          ))}
        </g>
      )}
    </svg>
  );
}

export default Quib;
