"""Pick-up latency of the real HUD under Wine: from the client writing a batch to
the server having taken it (the client area emptied), over 200 trials each while
the command thread is idle (its 50 ms cadence) and busy (1 ms cadence)."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import harness  # noqa: E402


def main():
    trials = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    env = harness.environment()
    run = env.hudctl([
        "!sleep 500",
        "!echo idle",
        # 120 ms apart: the command thread has fallen back to its 50 ms cadence.
        "!measure-pickup %d 120" % trials,
        "!echo busy",
        # Back to back: every poll finds a command, so the next follows after 1 ms.
        "!measure-pickup %d 0" % trials,
        "!close",
        "!wait-exit 5000",
    ], "--quiet-pings")
    if run.returncode != 0:
        print(run.describe())
        return 1
    for event in run.info("echo") + run.info("pickup"):
        print(event.text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
