import { startPage } from "../shared";
import "../shared/backdrop.css";
import "../mascot/quib.css";
import "./banner.css";
import { Banner } from "./Banner";

startPage(Banner);
