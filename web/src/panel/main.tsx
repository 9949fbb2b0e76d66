import { startPage } from "../shared";
import "../mascot/quib.css";
import "./panel.css";
import { Panel, askFirstQuestions } from "./Panel";

const firstQuestions = askFirstQuestions();
startPage(() => <Panel firstQuestions={firstQuestions} />);
