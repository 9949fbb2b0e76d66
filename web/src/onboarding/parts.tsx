// Pieces every onboarding step is built from.
import type { ButtonHTMLAttributes, CSSProperties, ReactNode } from "react";

/** A row of a step; rows slide in one after another. */
export function Row({ index, className, children }: { index: number; className?: string; children: ReactNode }) {
  return (
    <div className={`tm-ob-row${className ? ` ${className}` : ""}`} style={{ "--i": index } as CSSProperties}>
      {children}
    </div>
  );
}

export function StepTitle({ title, line, className }: { title: string; line?: ReactNode; className?: string }) {
  return (
    <Row index={0} className="tm-ob-head">
      <h1 className={`tm-ob-title${className ? ` ${className}` : ""}`}>{title}</h1>
      {line !== undefined && <p className="tm-ob-line">{line}</p>}
    </Row>
  );
}

/** The step's error line; announced when it changes. */
export function ErrorLine({ text }: { text: string | null }) {
  return (
    <p className="tm-ob-error" role="alert">
      {text ?? ""}
    </p>
  );
}

export function Footer({ children, hint }: { children: ReactNode; hint?: string }) {
  return (
    <footer className="tm-ob-footer">
      {hint && <span className="tm-ob-hint">{hint}</span>}
      <span className="tm-ob-footer-buttons">{children}</span>
    </footer>
  );
}

type Look = "primary" | "accent" | "plain";

export function Button({
  look = "plain",
  className,
  ...rest
}: ButtonHTMLAttributes<HTMLButtonElement> & { look?: Look }) {
  return <button type="button" className={`tm-ob-btn tm-btn is-${look}${className ? ` ${className}` : ""}`} {...rest} />;
}
