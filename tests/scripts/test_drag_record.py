"""The drag benchmark's reading of the X server's record (bench/drag_record.py): a
figure that came from a misread record would pass for a cover that follows."""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "bench"))
from drag_record import analyse_drag, parse_record  # noqa: E402

# A cover drawn 8 px up and left of the table's window, as it sits in place.
START = "1000.0 T 100 100\n1000.5 C 92 92\n"


def drag(moves, lag_ms, every_ms=16.0, step=10):
    """The table moving `moves` times; the cover following each move lag_ms later
    (None: the cover never moves)."""
    lines = [START]
    for i in range(1, moves + 1):
        t = 2000.0 + every_ms * (i - 1)
        lines.append("%.1f T %d 100\n" % (t, 100 + step * i))
        if lag_ms is not None:
            lines.append("%.1f C %d 92\n" % (t + lag_ms, 92 + step * i))
    return parse_record("".join(sorted(lines, key=lambda line: float(line.split()[0]))))


class DragRecordTest(unittest.TestCase):
    def test_the_offset_is_read_over_time_between_the_first_and_the_last_move(self):
        cases = [
            # lag_ms: share of each 16 ms the cover spends 10 px behind
            (4.0, 0.0, 4.0),     # behind a quarter of the time: the median is in place
            (12.0, 10.0, 12.0),  # behind three quarters: the median is one move
            (0.0, 0.0, 0.0),
        ]
        for lag, median, settled in cases:
            offsets, settle = analyse_drag(drag(10, lag))
            self.assertEqual(len(offsets), 9 * 16, lag)
            self.assertEqual(sorted(offsets)[len(offsets) // 2], median, lag)
            self.assertAlmostEqual(settle, settled, places=3, msg=lag)

    def test_a_cover_that_never_catches_up_has_no_settling_time(self):
        offsets, settle = analyse_drag(drag(5, None))
        self.assertIsNone(settle)
        self.assertEqual(max(offsets), 40.0)

    def test_a_cover_in_place_and_then_left_behind_is_not_settled(self):
        events = drag(3, 2.0) + parse_record("3000.0 C 0 0\n")
        self.assertIsNone(analyse_drag(events)[1])

    def test_a_record_without_moves_gives_no_figures(self):
        self.assertEqual(analyse_drag(parse_record(START)), ([], None))


if __name__ == "__main__":
    unittest.main()
