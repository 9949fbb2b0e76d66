// What a person would see wrong on a page, measured in the page itself: a
// control that a click at its centre does not reach, text printed over other
// text, and text cut off without an ellipsis. Runs inside the page through
// `evaluate`, so it may use nothing from outside its own body.

export interface LayoutFault {
  kind: "covered" | "overlap" | "clipped" | "glyph";
  what: string;
}

export function probeLayout(): LayoutFault[] {
  const faults: LayoutFault[] = [];
  const MIN_OVERLAP_PX = 2;
  const SLACK_PX = 1;

  type Box = { left: number; top: number; right: number; bottom: number };
  const intersect = (a: Box, b: Box): Box => ({
    left: Math.max(a.left, b.left),
    top: Math.max(a.top, b.top),
    right: Math.min(a.right, b.right),
    bottom: Math.min(a.bottom, b.bottom),
  });
  const empty = (b: Box) => b.right - b.left <= 0 || b.bottom - b.top <= 0;
  const name = (el: Element): string => {
    const label = el.getAttribute("aria-label") ?? (el.textContent ?? "").trim();
    const classes = el.getAttribute("class");
    const cls = classes ? `.${classes.trim().split(/\s+/)[0]}` : "";
    return `<${el.tagName.toLowerCase()}${cls}> "${label.slice(0, 60)}"`;
  };

  // Whether the element and its ancestors let it be seen at all.
  const seen = (el: Element): boolean => {
    for (let e: Element | null = el; e; e = e.parentElement) {
      const style = getComputedStyle(e);
      if (style.display === "none" || style.visibility === "hidden" || Number(style.opacity) < 0.05) return false;
    }
    return true;
  };

  // Where a box shows its content: inside its borders and scroll bars.
  const contentArea = (e: Element): Box => {
    const r = e.getBoundingClientRect();
    const left = r.left + e.clientLeft;
    const top = r.top + e.clientTop;
    return { left, top, right: left + e.clientWidth, bottom: top + e.clientHeight };
  };
  // Elements that stick to an edge of the box they scroll in (a field kept at
  // the foot of a list): what scrolls under one is out of sight, as past the edge.
  const sticky = [...document.querySelectorAll("*")].filter((e) => getComputedStyle(e).position === "sticky");
  const besideStuck = (scroller: Element, from: Element, area: Box): Box => {
    let left = area;
    for (const s of sticky) {
      if (!scroller.contains(s) || s.contains(from)) continue;
      const r = s.getBoundingClientRect();
      if (r.height < 1 || r.bottom <= left.top || r.top >= left.bottom) continue;
      // The strip from the element to the nearer edge of the box.
      if ((r.top + r.bottom) / 2 > (left.top + left.bottom) / 2) left = { ...left, bottom: Math.min(left.bottom, r.top) };
      else left = { ...left, top: Math.max(left.top, r.bottom) };
    }
    return left;
  };
  // The part of the window an element can show in: the viewport cut by every
  // ancestor (from `from` up) that hides or scrolls what overflows it, less the
  // strips of what sticks to the edges of those that scroll.
  const visibleArea = (from: Element | null): Box => {
    let area: Box = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
    for (let e = from; e; e = e.parentElement) {
      const style = getComputedStyle(e);
      if (style.overflowX !== "visible" || style.overflowY !== "visible") {
        area = intersect(area, contentArea(e));
        if (from && (style.overflowY === "auto" || style.overflowY === "scroll")) area = besideStuck(e, from, area);
      }
    }
    return area;
  };

  // Covered controls: a click at the centre of each visible control reaches it.
  const controls = document.querySelectorAll(
    'button, a[href], input:not([type="hidden"]), select, textarea, [role="switch"], [role="tab"], [role="button"]',
  );
  for (const control of controls) {
    if (!seen(control)) continue;
    const r = control.getBoundingClientRect();
    if (r.width < 1 || r.height < 1) continue;
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    // A control whose centre lies on (or past) the edge of a scrolling area is
    // scrolled out of sight, not covered.
    const area = visibleArea(control.parentElement);
    const inset = MIN_OVERLAP_PX;
    if (x < area.left + inset || x > area.right - inset || y < area.top + inset || y > area.bottom - inset) continue;
    const hit = document.elementFromPoint(x, y);
    if (!hit || !(hit === control || control.contains(hit) || hit.closest("label")?.control === control)) {
      faults.push({ kind: "covered", what: `${name(control)} under ${hit ? name(hit) : "nothing"}` });
    }
  }

  // Text boxes: every visible run of text, line by line, cut to where it can show.
  interface Run {
    node: Text;
    lines: Box[];
    full: Box[];
  }
  const runs: Run[] = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    if (!node.data.trim() || !node.parentElement || !seen(node.parentElement)) continue;
    const tag = node.parentElement.tagName;
    if (tag === "SCRIPT" || tag === "STYLE" || tag === "TITLE") continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const full = [...range.getClientRects()].filter((b) => b.width > 0 && b.height > 0);
    const area = visibleArea(node.parentElement);
    // The text's own element hides what overflows it too (an ellipsis).
    const lines = full.map((b) => intersect(b, area)).filter((b) => !empty(b));
    if (lines.length) runs.push({ node, lines, full });
  }

  // Overlap: two runs whose lines share more than a sliver.
  for (let i = 0; i < runs.length; i++) {
    for (let j = i + 1; j < runs.length; j++) {
      const a = runs[i];
      const b = runs[j];
      const clash = a.lines.some((la) =>
        b.lines.some((lb) => {
          const both = intersect(la, lb);
          return both.right - both.left > MIN_OVERLAP_PX && both.bottom - both.top > MIN_OVERLAP_PX;
        }),
      );
      if (clash) {
        faults.push({
          kind: "overlap",
          what: `"${a.node.data.trim().slice(0, 50)}" over "${b.node.data.trim().slice(0, 50)}"`,
        });
      }
    }
  }

  // Clipping: a run cut by an ancestor that hides overflow, unless it is cut
  // only at its end by that ancestor's ellipsis (which needs the text to be its
  // own inline content). A marquee moves text through its edges on purpose.
  const inlineUpTo = (from: Element, to: Element): boolean => {
    for (let e: Element | null = from; e && e !== to; e = e.parentElement) {
      if (getComputedStyle(e).display !== "inline") return false;
    }
    return true;
  };
  const clipOf = (run: Run): string | null => {
    const holder = run.node.parentElement!;
    if (holder.closest('[role="marquee"]')) return null;
    for (const whole of run.full) {
      // What is left of the line after each box that hides overflow cut it.
      let line: Box = { left: whole.left, top: whole.top, right: whole.right, bottom: whole.bottom };
      for (let e: Element | null = holder; e; e = e.parentElement) {
        const style = getComputedStyle(e);
        const hidesX = style.overflowX === "hidden" || style.overflowX === "clip";
        const hidesY = style.overflowY === "hidden" || style.overflowY === "clip";
        if (!hidesX && !hidesY) continue;
        const clip = contentArea(e);
        const ellipsis = style.textOverflow === "ellipsis" && inlineUpTo(holder, e);
        const acrossY = line.bottom > clip.top && line.top < clip.bottom;
        const acrossX = line.right > clip.left && line.left < clip.right;
        if (hidesX && acrossX && line.left < clip.left - SLACK_PX) return `at its start by ${name(e)}`;
        if (hidesX && acrossX && line.right > clip.right + SLACK_PX && !ellipsis) return `at its end by ${name(e)}`;
        if (hidesY && acrossY && (line.top < clip.top - SLACK_PX || line.bottom > clip.bottom + SLACK_PX))
          return `above or below by ${name(e)}`;
        if (hidesX) line = { ...line, left: Math.max(line.left, clip.left), right: Math.min(line.right, clip.right) };
        if (hidesY) line = { ...line, top: Math.max(line.top, clip.top), bottom: Math.min(line.bottom, clip.bottom) };
        if (empty(line)) break;
      }
    }
    return null;
  };
  for (const run of runs) {
    const cut = clipOf(run);
    if (cut) faults.push({ kind: "clipped", what: `"${run.node.data.trim().slice(0, 50)}" cut ${cut}` });
  }

  // Covered text: no control lies over the middle of a visible line.
  const CONTROL = 'button, a[href], input, select, textarea, [role="switch"], [role="tab"], [role="button"], [role="slider"]';
  for (const run of runs) {
    const holder = run.node.parentElement!;
    for (const line of run.lines) {
      const hit = document.elementFromPoint((line.left + line.right) / 2, (line.top + line.bottom) / 2);
      const over = hit?.closest(CONTROL);
      if (hit && over && !(hit === holder || hit.contains(holder) || holder.contains(hit) || over.contains(holder))) {
        faults.push({ kind: "covered", what: `text "${run.node.data.trim().slice(0, 50)}" under ${name(hit)}` });
        break;
      }
    }
  }
  return faults;
}

/**
 * Characters drawn as text that no font of the machine has: each is drawn with
 * its element's font beside a character that surely has no glyph; the same
 * pixels mean the empty box was drawn. Letters, digits and punctuation of ASCII
 * are always there and are skipped.
 */
export function probeGlyphs(): LayoutFault[] {
  const MISSING = "\u{10FFFD}";
  const canvas = document.createElement("canvas");
  canvas.width = 48;
  canvas.height = 48;
  const g = canvas.getContext("2d", { willReadFrequently: true })!;
  const draw = (text: string, font: string): string => {
    g.clearRect(0, 0, 48, 48);
    g.font = font;
    g.textBaseline = "middle";
    g.fillText(text, 8, 24);
    return Array.from(g.getImageData(0, 0, 48, 48).data).join(",");
  };
  const faults: LayoutFault[] = [];
  const checked = new Set<string>();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    const holder = node.parentElement;
    if (!holder || holder.closest("script, style")) continue;
    const style = getComputedStyle(holder);
    if (style.display === "none" || style.visibility === "hidden") continue;
    const font = `${style.fontStyle} ${style.fontWeight} 24px ${style.fontFamily}`;
    for (const ch of node.data) {
      if (ch.charCodeAt(0) < 0x80 || /\s/.test(ch)) continue;
      const key = `${ch}|${font}`;
      if (checked.has(key)) continue;
      checked.add(key);
      if (draw(ch, font) === draw(MISSING, font)) {
        faults.push({
          kind: "glyph",
          what: `U+${ch.codePointAt(0)!.toString(16).toUpperCase()} "${ch}" in "${node.data.trim().slice(0, 40)}"`,
        });
      }
    }
  }
  return faults;
}
