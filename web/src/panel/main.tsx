import { startPage } from "../shared";
import "../mascot/quib.css";
import "./panel.css";
import { Panel } from "./Panel";

startPage(Panel);
