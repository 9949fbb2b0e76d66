import { startPage } from "../shared";
import "../shared/backdrop.css";
import "../mascot/quib.css";
import "./marquee.css";
import { Marquee } from "./Marquee";

startPage(Marquee);
