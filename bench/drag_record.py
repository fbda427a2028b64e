"""Reads a drag's record (bench/x_follow.c: "ms T x y" for the table, "ms C x y" for the
cover, one line per position the X server gave either window) into what the player saw."""


def parse_record(text):
    events = []
    for line in text.splitlines():
        ms, tag, x, y = line.split()
        events.append((float(ms), tag, int(x), int(y)))
    return events


def analyse_drag(events, step_ms=1.0):
    """From one drag's record: the cover's offset from its place every step_ms between the
    table's first and last move (time-weighted, as the player sees it), and the ms from
    the last move until the cover is in place for good; None when it never is."""
    table = [e for e in events if e[1] == "T"]
    cover = [e for e in events if e[1] == "C"]
    if len(table) < 2 or not cover:
        return [], None
    # Before the drag the cover is in place: its distance from the table then is "in place".
    place = (cover[0][2] - table[0][2], cover[0][3] - table[0][3])

    def at(record, t):
        where = record[0]
        for event in record:
            if event[0] > t:
                break
            where = event
        return where[2], where[3]

    def offset(t):
        tx, ty = at(table, t)
        cx, cy = at(cover, t)
        dx, dy = cx - tx - place[0], cy - ty - place[1]
        return (dx * dx + dy * dy) ** 0.5

    first, last = table[1][0], table[-1][0]
    offsets = []
    t = first
    while t < last:
        offsets.append(offset(t))
        t += step_ms
    # In place for good: from the last time the cover came to its place, if it stays there.
    settled = 0.0 if offset(last) == 0 else None
    for event in (e for e in cover if e[0] > last):
        if offset(event[0]) == 0:
            if settled is None:
                settled = event[0] - last
        else:
            settled = None
    return offsets, settled
