// The pages in headless Chromium against the built tamsel-sim (TAMSEL_SIM).
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["tests/browser/**/*.test.ts"],
    environment: "node",
    testTimeout: 30000,
    hookTimeout: 60000,
    // Each file drives its own browser; a few at once keep the machine responsive.
    maxWorkers: 2,
    minWorkers: 1,
  },
});
