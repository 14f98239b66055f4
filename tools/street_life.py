#!/usr/bin/env python3
"""Writes content/templates/town/street_life.json: the town's six street characters placed on
their circuits, with the waypoints, school desks, benches, picnic, stiles and the pet's hops.
Every repeated piece is a template placed with overrides. Run from the repository root; the
output is committed."""
import json

# name: start, circuit (the last waypoint is where the walk ends)
CIRCUITS = {
    "Poppy": ((-4, -5), [(-16, -8), (-22, 1), (-22, 7.4), (-17, 7.5), (-17, 16.5), (-6, 16), (-3.8, 9), (-9, -5.3)]),
    "Milo": ((6, -5), [(16, -4), (20, 3), (11, 4), (10, 14), (8, 24), (2, 30), (-4, 22), (4, 12), (10, 5.4)]),
    "Luna": ((-32, 10), [(-35, 20), (-31, 31), (-18, 33), (-6, 31), (-4, 21), (-7, 12), (-12, 7.2), (-12, 3), (-28, -5.6)]),
    "Tiko": ((2, -12), [(2, -24), (-5, -36), (-18, -30), (-24, -20), (-24, -12), (-26.5, -7.6)]),
    "Bea": ((28, 0), [(37, -2), (36, -12), (36, -30), (30, -36), (16, -36), (10, -26), (12, -10), (26, -12)]),
    "Kai": ((-34, -9), [(-40, 0), (-38, 12), (-30, 18), (-28, 37), (-20, 39), (-2, 39), (5, 40), (16, 40), (38, 36),
                        (39, 26), (38, 14), (34, 3.5)]),
}
# The seats of the school's outdoor class (templates/school/classroom.json), one per character; the
# town gives each character its desk's Seat and Stand poses.
SEATS = [(16.5, 12.4), (19, 12.4), (25, 12.4), (27.5, 12.4), (16.5, 14.4), (19, 14.4)]
GATE = (22, 8)
BENCHES = [((-9, -6.5), 0), ((10, 6.5), 180)]
PICNIC = (-28, -7)
STILES = [(-22, 5.5), (-12, 5.5), (-24, -14.5)]
# The pet's hops over fences the paths go round: (from, to), both ways.
HOPS = [((-17, 17.6), (-17, 20.4)), ((11.6, 10), (14.4, 10))]


def obj(**kw):
    return kw


def main():
    objs = [obj(id="life", name="StreetLife")]
    groups = ["Circuits", "School", "Park", "Stiles", "PetHops", "People"]
    for g in groups:
        objs.append(obj(id=g.lower(), name=g, parent="life"))

    objs.append(obj(id="gate", template="templates/town/waypoint.json", name="SchoolGate", tag="setPosition",
                    parent="school", transform={"position": [GATE[0], 0, GATE[1]]}))
    for i, (x, z) in enumerate(SEATS):
        objs.append(obj(id="seat%d" % (i + 1), template="templates/town/waypoint.json", name="AtDesk%d" % (i + 1),
                        tag="setPosition", parent="school", transform={"position": [x, 0, z]},
                        overrides={"": {"BoxCollider": {"size": [0.8, 2, 0.8]}}}))
    for i, ((x, z), turn) in enumerate(BENCHES):
        objs.append(obj(id="bench%d" % (i + 1), template="templates/town/bench.json", name="Bench",
                        parent="park", transform={"position": [x, 0, z], "rotation": {"euler": [0, turn, 0]}}))
    objs.append(obj(id="picnic", template="templates/town/picnic.json", name="Picnic", parent="park",
                    transform={"position": [PICNIC[0], 0, PICNIC[1]]}))
    for i, (x, z) in enumerate(STILES):
        objs.append(obj(id="stile%d" % (i + 1), template="templates/town/stile.json", name="Stile",
                        parent="stiles", transform={"position": [x, 0, z]}))
    for i, ((a, b)) in enumerate(HOPS):
        hop = "hop%d" % (i + 1)
        objs.append(obj(id=hop, name="PetHop", parent="pethops", components=[
            {"type": "OffMeshLink", "fields": {"startTransform": {"ref": hop + "From"},
                                                "endTransform": {"ref": hop + "To"}, "biDirectional": True}}]))
        objs.append(obj(id=hop + "From", name="From", parent=hop, transform={"position": [a[0], 0, a[1]]}))
        objs.append(obj(id=hop + "To", name="To", parent=hop, transform={"position": [b[0], 0, b[1]]}))

    for n, (name, (start, points)) in enumerate(CIRCUITS.items()):
        key = name.lower()
        objs.append(obj(id=key + "Way", name=name + "Circuit", parent="circuits"))
        refs = []
        for i, (x, z) in enumerate(points):
            wid = "%s%d" % (key, i + 1)
            refs.append({"ref": wid})
            objs.append(obj(id=wid, template="templates/town/waypoint.json", name="Waypoint%d" % (i + 1),
                            parent=key + "Way", transform={"position": [x, 0, z]}))
        objs.append(obj(id=key, template="templates/characters/street/%s.json" % name, parent="people",
                        transform={"position": [start[0], 0, start[1]]},
                        overrides={"": {"AICharacter": {
                            "targetrace": refs,
                            "schooltarget": [{"ref": "gate"}, {"ref": "seat%d" % (n + 1)}]}}}))

    text = ("// The town's street life: six street characters on their circuits, their way to the school's desks,\n"
            "// benches (\"Rest\"), a picnic (\"Eat\"), stiles (\"Fence\") and the pet's hops over fences.\n"
            "// Made by tools/street_life.py.\n")
    text += "{\"objects\": [\n" + ",\n".join("  " + json.dumps(o) for o in objs) + "\n]}\n"
    with open("content/templates/town/street_life.json", "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
