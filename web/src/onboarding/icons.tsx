// The small inline drawings of the onboarding steps.
const common = { width: 20, height: 20, viewBox: "0 0 24 24", "aria-hidden": true, focusable: false } as const;
const stroke = {
  fill: "none",
  stroke: "currentColor",
  strokeWidth: 2,
  strokeLinecap: "round",
  strokeLinejoin: "round",
} as const;

export function CheckCircle({ size = 56 }: { size?: number }) {
  return (
    <svg className="tm-ob-check" width={size} height={size} viewBox="0 0 56 56" aria-hidden="true" focusable="false">
      <circle cx="28" cy="28" r="26" fill="var(--tm-ink)" />
      <path d="M17 29 l7 7 l15 -16" {...stroke} stroke="#fff" strokeWidth={3.5} />
    </svg>
  );
}

export function ShieldIcon() {
  return (
    <svg {...common}>
      <path d="M12 3 C9 3 6 4 4.5 4.8 V11 C4.5 15.5 8 18.8 12 20.5 C16 18.8 19.5 15.5 19.5 11 V4.8 C18 4 15 3 12 3 Z" {...stroke} />
      <path d="M9 11.5 l2 2 l4 -4" {...stroke} />
    </svg>
  );
}

export function ListIcon() {
  return (
    <svg {...common}>
      <path d="M9 6 h11 M9 12 h11 M9 18 h11" {...stroke} />
      <circle cx="4.5" cy="6" r="1.3" fill="currentColor" />
      <circle cx="4.5" cy="12" r="1.3" fill="currentColor" />
      <circle cx="4.5" cy="18" r="1.3" fill="currentColor" />
    </svg>
  );
}

export function BellIcon() {
  return (
    <svg {...common}>
      <path d="M6 16 V11 a6 6 0 0 1 12 0 V16 l1.5 2 H4.5 Z" {...stroke} />
      <path d="M10 20.5 a2.2 2.2 0 0 0 4 0" {...stroke} />
    </svg>
  );
}

export function TickIcon() {
  return (
    <svg {...common} width={14} height={14}>
      <path d="M5 12.5 l4.5 4.5 L19 7.5" {...stroke} strokeWidth={2.6} />
    </svg>
  );
}

export function GoogleMark() {
  return (
    <svg {...common} width={18} height={18}>
      <circle cx="12" cy="12" r="8.5" {...stroke} />
      <path d="M12.5 12 H20" {...stroke} />
    </svg>
  );
}

export function LightIcon() {
  return (
    <svg {...common} width={16} height={16}>
      <path d="M9 18 h6 M10 21 h4 M12 3 a6 6 0 0 0 -3.5 10.9 V16 h7 v-2.1 A6 6 0 0 0 12 3 Z" {...stroke} />
    </svg>
  );
}
