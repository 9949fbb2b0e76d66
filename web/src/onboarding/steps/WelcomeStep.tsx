// Step 1: what the app does.
import type { StepProps } from "./stepProps";
import { BellIcon, CheckCircle, ListIcon, ShieldIcon } from "../icons";
import { Button, Footer, Row, StepTitle } from "../parts";
import { iconPlace } from "../../shared";

const POINTS = [
  { icon: <ShieldIcon />, title: "Social media off when you say so", line: "On your computer and phone, on a schedule." },
  { icon: <ListIcon />, title: "One task at a time", line: "A short to-do list and a focus timer." },
  { icon: <BellIcon />, title: "A nudge when you drift", line: "Gentle reminders to get back to what matters." },
];

export function WelcomeStep({ next }: StepProps) {
  return (
    <>
      <Row index={0} className="tm-ob-hero">
        <CheckCircle />
      </Row>
      <StepTitle
        title="Keep the promises you make about your screen."
        line={`Tamsel lives in your ${iconPlace()}. Three things, all one click away:`}
      />
      <ul className="tm-ob-points">
        {POINTS.map((point, i) => (
          <li key={point.title}>
            <Row index={i + 1} className="tm-ob-point">
              <span className="tm-ob-point-icon">{point.icon}</span>
              <span>
                <strong>{point.title}</strong>
                <span className="tm-ob-point-line">{point.line}</span>
              </span>
            </Row>
          </li>
        ))}
      </ul>
      <Footer hint="Takes about 2 minutes">
        <Button look="primary" onClick={next}>
          Get started
        </Button>
      </Footer>
    </>
  );
}
