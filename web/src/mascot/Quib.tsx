// Quib, the mascot: a padlock with a face, arms and legs, drawn inline. The
// banner, the strip and the panel share it; quib.css moves it per pose, except
// for the endless blink, bob and wave, which useSlowMovements paces.
//
// Every part that moves is a layer of its own: a box holding its own small
// vector drawing, all drawn in the same 120 x 150 units and stacked in drawing
// order. The browser moves such boxes by transform and opacity alone, without
// painting the drawing again on every frame; a moving part inside one drawing
// would be painted anew on every frame. Parts that move together (the figure,
// the torso) are boxes that hold the layers of their parts.
import { useRef, type CSSProperties, type ReactNode, type Ref } from "react";
import "./quib.css";
import { useSlowMovements } from "./useSlowMovements";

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
/** The drawing's own width; its height is 1.25 times that. */
const UNITS = 120;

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

// The middle of each face part's drawing, around which it squeezes.
const EYES_MIDDLE: Record<Eyes, number> = { open: 82, lids: 81, happy: 80 };
const MOUTH_MIDDLE: Record<Mouth, number> = { smile: 99.75, open: 99.5, frown: 100.5 };

/** The poses in which the whole figure bobs. */
const BOBBING: ReadonlySet<QuibPose> = new Set(["idle", "sit", "wave", "unlock"]);

/** One part: a box of the drawing's size holding the part's own drawing. */
function Layer({
  part,
  origin,
  box,
  children,
}: {
  part: string;
  origin?: [number, number];
  box?: Ref<HTMLSpanElement>;
  children: ReactNode;
}) {
  const style: CSSProperties | undefined = origin ? { transformOrigin: `${origin[0]}px ${origin[1]}px` } : undefined;
  return (
    <span className={`quib-layer ${part}`} style={style} ref={box}>
      <svg width={UNITS} height={UNITS * 1.25} viewBox="0 0 120 150" overflow="visible" focusable="false">
        {children}
      </svg>
    </span>
  );
}

/** A box of the drawing's size that moves the layers it holds together. */
function Group({ part, box, children }: { part: string; box?: Ref<HTMLSpanElement>; children: ReactNode }) {
  return (
    <span className={`quib-layer ${part}`} ref={box}>
      {children}
    </span>
  );
}

function EyesPart({ eyes, body }: { eyes: Eyes; body: string }) {
  if (eyes === "happy") {
    return (
      <g fill="none" stroke={DARK} strokeWidth={3.2} strokeLinecap="round">
        <path d="M40 84 q6 -8 12 0" />
        <path d="M68 84 q6 -8 12 0" />
      </g>
    );
  }
  return (
    <g>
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
  if (mouth === "open") return <path d="M51 96 q9 14 18 0 z" fill={DARK} />;
  const d = mouth === "smile" ? "M52 98 q8 7 16 0" : "M52 102 q8 -6 16 0";
  return (
    <path d={d} fill="none" stroke={DARK} strokeWidth={3} strokeLinecap="round" />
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
  const eyes = useRef<HTMLSpanElement>(null);
  const figure = useRef<HTMLSpanElement>(null);
  const arm = useRef<HTMLSpanElement>(null);
  useSlowMovements(eyes, figure, BOBBING.has(pose), arm, pose === "wave", size);
  const classes = ["quib", `pose-${pose}`, talking ? "is-talking" : "", className ?? ""]
    .filter(Boolean)
    .join(" ");
  return (
    <span className={classes} style={{ width: size, height: size * 1.25 }} aria-hidden="true">
      <span className="quib-stage" style={{ transform: `scale(${size / UNITS})` }}>
        {pose === "sit" && (
          <Layer part="quib-bench">
            <rect x={-14} y={121} width={148} height={34} rx={6} fill={GREY} />
            <rect x={-6} y={127} width={132} height={28} rx={2} fill="#E9EEF7" />
          </Layer>
        )}
        {pose === "run" &&
          ["M-2 76 h-14", "M0 96 h-18", "M-4 114 h-12"].map((d) => (
            <Layer key={d} part="quib-speed-line">
              <path d={d} stroke={DARK} strokeWidth={3} strokeLinecap="round" opacity={0.5} />
            </Layer>
          ))}
        <Group part="quib-figure" box={figure}>
          <Layer part="quib-leg quib-leg-left">
            <path d="M46 121 v15" stroke={GREY} strokeWidth={5} strokeLinecap="round" />
            <ellipse cx={44} cy={138} rx={6.5} ry={3.6} fill={GREY} />
          </Layer>
          <Layer part="quib-leg quib-leg-right">
            <path d="M74 121 v15" stroke={GREY} strokeWidth={5} strokeLinecap="round" />
            <ellipse cx={76} cy={138} rx={6.5} ry={3.6} fill={GREY} />
          </Layer>
          <Group part="quib-torso">
            <Layer part="quib-shackle">
              <path d="M38 56 V38 A22 22 0 0 1 82 38 V56" fill="none" stroke={GREY} strokeWidth={9} strokeLinecap="round" />
            </Layer>
            <Layer part="quib-arm quib-arm-left">
              <path d="M22 92 Q11 98 9 109" fill="none" stroke={GREY} strokeWidth={5} strokeLinecap="round" />
            </Layer>
            <Layer part="quib-arm quib-arm-right" box={arm}>
              <path d="M98 92 Q109 98 111 109" fill="none" stroke={GREY} strokeWidth={5} strokeLinecap="round" />
            </Layer>
            <Layer part="quib-body">
              <rect x={18} y={50} width={84} height={72} rx={30} fill={color} />
              <ellipse cx={42} cy={63} rx={15} ry={7} fill="#fff" opacity={0.3} />
              <ellipse cx={34} cy={96} rx={6} ry={3.5} fill="#fff" opacity={0.35} />
              <ellipse cx={86} cy={96} rx={6} ry={3.5} fill="#fff" opacity={0.35} />
              <g opacity={0.28}>
                <circle cx={60} cy={111} r={2.6} fill={DARK} />
                <path d="M60 112 v4" stroke={DARK} strokeWidth={2.2} />
              </g>
            </Layer>
            <Layer part="quib-eyes" origin={[60, EYES_MIDDLE[face.eyes]]} box={eyes}>
              <EyesPart eyes={face.eyes} body={color} />
            </Layer>
            <Layer part="quib-mouth" origin={[60, MOUTH_MIDDLE[face.mouth]]}>
              <MouthPart mouth={face.mouth} />
            </Layer>
          </Group>
        </Group>
        {pose === "celebrate" &&
          CONFETTI.map(([x, y, fill], i) => (
            <Layer key={i} part="quib-confetti-piece" origin={[x + 3, y + 5]}>
              <rect x={x} y={y} width={6} height={10} rx={1.5} fill={fill ?? color} />
            </Layer>
          ))}
      </span>
    </span>
  );
}

export default Quib;
