// Unit tests of the page modules. Local-time formats run in a pinned zone; the
// test workers inherit it from here.
import { defineConfig } from "vitest/config";

process.env.TZ = "America/New_York";

export default defineConfig({
  test: {
    include: ["tests/unit/**/*.test.ts", "tests/unit/**/*.test.tsx"],
    environment: "node",
    // Two workers, the two processors ctest counts for this test; by default
    // vitest takes all but one of the machine's, beside everything else ctest runs.
    maxWorkers: 2,
    minWorkers: 1,
    // The clocks in these tests are fake: a limit only catches a test that
    // hangs, so it is generous enough for a machine loaded many times over.
    testTimeout: 60000,
    hookTimeout: 60000,
  },
});
