import { startPage } from "../shared";
import "../shared/backdrop.css";
import "./onboarding.css";
import { Onboarding } from "./Onboarding";

startPage(Onboarding);
