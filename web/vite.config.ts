// One multi-page build for the four window pages. The chunks are named after the
// shared modules every page loads: `preview` (React, the bridge and the shared page
// module, with the theme), `format`, `feed` and `Quib`; the backdrop is a style of
// its own that also carries the `preview` stem.
import { resolve } from "node:path";
import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";

const here = import.meta.dirname;
const PAGES = ["panel", "onboarding", "banner", "marquee"] as const;

function chunkOf(id: string): string | undefined {
  const path = id.replace(/\\/g, "/");
  if (/\/node_modules\/(react|react-dom|scheduler)\//.test(path)) return "preview";
  if (path.includes("/src/shared/backdrop.css")) return "backdrop";
  if (path.includes("/src/shared/")) return "preview";
  if (path.includes("/src/format/")) return "format";
  if (path.includes("/src/feed/")) return "feed";
  if (path.includes("/src/mascot/")) return "Quib";
  return undefined;
}

// The built pages load nothing but themselves: scripts, styles, images, frames
// and connections of their own origin. Only the build carries it: the dev
// server's own scripts are inline.
export const PAGE_POLICY = "default-src 'self'; object-src 'none'; base-uri 'self'; form-action 'self'";

function pagePolicy(): Plugin {
  return {
    name: "page-policy",
    apply: "build",
    transformIndexHtml: () => [
      {
        tag: "meta",
        attrs: { "http-equiv": "Content-Security-Policy", content: PAGE_POLICY },
        injectTo: "head-prepend",
      },
    ],
  };
}

export default defineConfig({
  plugins: [react(), pagePolicy()],
  base: "/",
  server: { port: 1421, strictPort: true, host: "127.0.0.1" },
  preview: { port: 1421, strictPort: true, host: "127.0.0.1" },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2020",
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    rollupOptions: {
      // The format module is an entry of its own so that its chunk keeps every
      // export, whichever of them the pages use.
      input: {
        ...Object.fromEntries(PAGES.map((p) => [p, resolve(here, `${p}.html`)])),
        format: resolve(here, "src/format/index.ts"),
      },
      preserveEntrySignatures: "strict",
      output: {
        manualChunks: chunkOf,
        assetFileNames: (info) => {
          const names = info.names ?? [];
          if (names.some((n) => n.startsWith("backdrop"))) return "assets/preview-[hash][extname]";
          return "assets/[name]-[hash][extname]";
        },
      },
    },
  },
});
