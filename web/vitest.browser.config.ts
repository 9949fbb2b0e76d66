// The pages in headless Chromium against the built tamsel-sim (TAMSEL_SIM).
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["tests/browser/**/*.test.ts"],
    environment: "node",
    // Limits that only catch a hang: a test waits for what it needs with a
    // deadline of its own, and a machine loaded many times over is slow.
    testTimeout: 300000,
    hookTimeout: 120000,
    // An `expect.poll` without a timeout of its own waits as long as the tests' deadline.
    expect: { poll: { timeout: 60000 } },
    // Each file drives its own browser; a few at once keep the machine responsive.
    maxWorkers: 2,
    minWorkers: 1,
  },
});
