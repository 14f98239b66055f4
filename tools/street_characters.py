#!/usr/bin/env python3
"""Writes the six street characters' templates (content/templates/characters/street/*.json).

Each is built from primitives like the playable characters, with its own hair, clothes and
colours, and carries the street character's parts: a kinematic trigger body, a navigation agent,
the street character graph, AICharacter, the link mover, the talk offer and the limb poser.
Circuits and desks are given where the characters are placed (templates/town/street_life.json).
Run from the repository root; the output is committed.
"""
import json

SKIN = ["#ffe0cc", "#f1c7a3", "#d9a079", "#a8714f"]

CHARS = [
    dict(id="poppy", name="Poppy", skin=SKIN[0], hair="#ff8fb1", top="#ffe27a", bottom="#ffe27a", dress=True,
         shoes="#ff6f91", style="bob", extra="flower",
         intro="Hi, I'm Poppy! I grow flowers in every colour. Shall we go and smell them?"),
    dict(id="milo", name="Milo", skin=SKIN[1], hair="#f28c38", top="#9be3c4", bottom="#7fb2ff", dress=False,
         shoes="#ffffff", style="curls", extra="hood",
         intro="I'm Milo. I know every shortcut in town. Follow me and I'll show you!"),
    dict(id="luna", name="Luna", skin=SKIN[0], hair="#c6a7ff", top="#5a6bb5", bottom="#a9d8ff", dress=True,
         shoes="#c6a7ff", style="long", extra="star",
         intro="Hello, I'm Luna! At night I count the stars. Tonight there are lots!"),
    dict(id="tiko", name="Tiko", skin=SKIN[3], hair="#3d2b25", top="#ff7b7b", bottom="#7cc47f", dress=False,
         shoes="#ffd36e", style="spiky", extra="glasses",
         intro="Tiko here! I'm building a kite. Want to see it fly in the park?"),
    dict(id="bea", name="Bea", skin=SKIN[1], hair="#ffd23f", top="#ffcf5c", bottom="#8a6a4f", dress=True,
         shoes="#8a6a4f", style="bun", extra="antennae",
         intro="Bzz! I'm Bea. I love honey cakes and dancing on the big stage!"),
    dict(id="kai", name="Kai", skin=SKIN[2], hair="#222233", top="#4fc6c6", bottom="#3f5f8f", dress=False,
         shoes="#ffd23f", style="short", extra="raincoat",
         intro="I'm Kai. When it rains I jump in every puddle. Splash!"),
]


def part(pid, name, parent, pos, scale, mesh, color, rot=None):
    t = {"position": pos, "scale": scale}
    if rot:
        t["rotation"] = {"euler": rot}
    return {"id": pid, "name": name, "parent": parent, "transform": t,
            "components": [{"type": "MeshRenderer", "fields": {"mesh": mesh, "material": {"color": color}}}]}


def character(c):
    r = c["id"]
    objs = [{
        "id": r, "name": c["name"], "components": [
            {"type": "Rigidbody", "fields": {"isKinematic": True, "useGravity": False}},
            # The reach: the player this close is met, a fence this close is hopped.
            {"type": "SphereCollider", "fields": {"isTrigger": True, "center": [0, 1.0, 0], "radius": 0.8}},
            {"type": "NavMeshAgent", "id": "agent", "fields": {
                "speed": 1.5, "acceleration": 8, "angularSpeed": 400, "stoppingDistance": 0.3, "radius": 0.35}},
            {"type": "Animator", "id": "anim", "fields": {"controller": "Animations/street_character.json"}},
            {"type": "AICharacter", "fields": {"mecanim": {"ref": "anim"}, "agent": {"ref": "agent"},
                                                "jump_power": 20, "gravity_multiplier": 1}},
            {"type": "AgentLinkMover", "fields": {"method": "Parabola"}},
            {"type": "AIDialogue", "fields": {"characterName": c["name"], "characterIntroduction": c["intro"]}},
            {"type": "CharacterPoser"},
        ]}]
    sk, top, bottom, hair = c["skin"], c["top"], c["bottom"], c["hair"]
    objs += [
        part(r + "ArmL", "ArmL", r, [-0.37, 1.12, 0], [0.15, 0.27, 0.15], "Capsule", top, [0, 0, 14]),
        part(r + "HandL", "HandL", r, [-0.45, 0.84, 0], [0.15, 0.15, 0.15], "Sphere", sk),
        part(r + "LegL", "LegL", r, [-0.13, 0.36, 0], [0.2, 0.28, 0.2], "Capsule", sk if c["dress"] else bottom),
        part(r + "ShoeL", "ShoeL", r, [-0.13, 0.07, 0.05], [0.24, 0.14, 0.32], "Sphere", c["shoes"]),
        part(r + "ArmR", "ArmR", r, [0.37, 1.12, 0], [0.15, 0.27, 0.15], "Capsule", top, [0, 0, -14]),
        part(r + "HandR", "HandR", r, [0.45, 0.84, 0], [0.15, 0.15, 0.15], "Sphere", sk),
        part(r + "LegR", "LegR", r, [0.13, 0.36, 0], [0.2, 0.28, 0.2], "Capsule", sk if c["dress"] else bottom),
        part(r + "ShoeR", "ShoeR", r, [0.13, 0.07, 0.05], [0.24, 0.14, 0.32], "Sphere", c["shoes"]),
        part(r + "Body", "Body", r, [0, 1.12, 0], [0.56, 0.36, 0.48], "Capsule", top),
    ]
    if c["dress"]:
        objs.append(part(r + "Skirt", "Skirt", r, [0, 0.82, 0], [0.84, 0.52, 0.84], "Cone", bottom))
    else:
        objs.append(part(r + "Shorts", "Shorts", r, [0, 0.72, 0], [0.56, 0.1, 0.5], "Cylinder", bottom))
    objs += [
        part(r + "Head", "Head", r, [0, 1.85, 0], [0.75, 0.75, 0.75], "Sphere", sk),
        part(r + "EyeL", "EyeL", r, [-0.14, 1.88, 0.33], [0.1, 0.14, 0.06], "Sphere", "#3b2b3f"),
        part(r + "ShineL", "ShineL", r, [-0.115, 1.91, 0.355], [0.035, 0.035, 0.02], "Sphere", "#ffffff"),
        part(r + "EyeR", "EyeR", r, [0.14, 1.88, 0.33], [0.1, 0.14, 0.06], "Sphere", "#3b2b3f"),
        part(r + "ShineR", "ShineR", r, [0.165, 1.91, 0.355], [0.035, 0.035, 0.02], "Sphere", "#ffffff"),
        part(r + "CheekL", "CheekL", r, [-0.22, 1.76, 0.3], [0.12, 0.07, 0.04], "Sphere", "#ffa8b8"),
        part(r + "CheekR", "CheekR", r, [0.22, 1.76, 0.3], [0.12, 0.07, 0.04], "Sphere", "#ffa8b8"),
        part(r + "Mouth", "Mouth", r, [0, 1.71, 0.355], [0.1, 0.035, 0.03], "Sphere", "#e0708a"),
    ]
    st = c["style"]
    if st == "bob":
        objs += [part(r + "Hair", "Hair", r, [0, 1.98, -0.06], [0.86, 0.7, 0.86], "Sphere", hair),
                 part(r + "Fringe", "Fringe", r, [0, 2.1, 0.2], [0.62, 0.22, 0.34], "Sphere", hair)]
    elif st == "curls":
        objs.append(part(r + "Hair", "Hair", r, [0, 2.04, -0.08], [0.8, 0.5, 0.8], "Sphere", hair))
        for i, (x, z) in enumerate([(-0.25, 0.12), (0.0, 0.2), (0.25, 0.12), (-0.3, -0.15), (0.3, -0.15)]):
            objs.append(part(r + "Curl" + str(i), "Curl", r, [x, 2.2, z], [0.24, 0.24, 0.24], "Sphere", hair))
    elif st == "long":
        objs += [part(r + "Hair", "Hair", r, [0, 2.0, -0.1], [0.84, 0.66, 0.84], "Sphere", hair),
                 part(r + "Tail", "LongHair", r, [0, 1.45, -0.3], [0.62, 0.55, 0.28], "Capsule", hair)]
    elif st == "spiky":
        objs.append(part(r + "Hair", "Hair", r, [0, 2.02, -0.06], [0.8, 0.5, 0.8], "Sphere", hair))
        for i, (x, rz) in enumerate([(-0.2, 25), (0.0, 0), (0.2, -25)]):
            objs.append(part(r + "Spike" + str(i), "Spike", r, [x, 2.3, 0.02], [0.2, 0.24, 0.2], "Cone", hair, [0, 0, rz]))
    elif st == "bun":
        objs += [part(r + "Hair", "Hair", r, [0, 2.0, -0.08], [0.82, 0.62, 0.82], "Sphere", hair),
                 part(r + "Bun", "Bun", r, [0, 2.4, -0.05], [0.36, 0.36, 0.36], "Sphere", hair)]
    else:
        objs.append(part(r + "Hair", "Hair", r, [0, 2.03, -0.06], [0.8, 0.48, 0.8], "Sphere", hair))
    ex = c["extra"]
    if ex == "flower":
        objs += [part(r + "Petals", "Flower", r, [0.3, 2.18, 0.12], [0.2, 0.2, 0.08], "Sphere", "#ffffff"),
                 part(r + "FlowerHeart", "FlowerHeart", r, [0.3, 2.18, 0.17], [0.08, 0.08, 0.05], "Sphere", "#ffd23f")]
    elif ex == "hood":
        objs.append(part(r + "Hood", "Hood", r, [0, 1.45, -0.28], [0.5, 0.16, 0.2], "Sphere", top))
    elif ex == "star":
        objs += [part(r + "Star", "Star", r, [0, 1.2, 0.25], [0.16, 0.16, 0.04], "Sphere", "#fff3a0"),
                 part(r + "Clip", "HairClip", r, [-0.3, 2.15, 0.15], [0.12, 0.12, 0.05], "Sphere", "#fff3a0")]
    elif ex == "glasses":
        objs += [part(r + "LensL", "LensL", r, [-0.14, 1.88, 0.37], [0.18, 0.18, 0.02], "Cylinder", "#ffffff", [90, 0, 0]),
                 part(r + "LensR", "LensR", r, [0.14, 1.88, 0.37], [0.18, 0.18, 0.02], "Cylinder", "#ffffff", [90, 0, 0]),
                 part(r + "Bridge", "Bridge", r, [0, 1.9, 0.38], [0.1, 0.02, 0.02], "Box", "#3b2b3f")]
        # the eyes behind the lenses read better a little smaller
    elif ex == "antennae":
        objs += [part(r + "AntL", "AntennaL", r, [-0.15, 2.4, 0.05], [0.03, 0.18, 0.03], "Cylinder", "#3b2b3f", [0, 0, 15]),
                 part(r + "AntR", "AntennaR", r, [0.15, 2.4, 0.05], [0.03, 0.18, 0.03], "Cylinder", "#3b2b3f", [0, 0, -15]),
                 part(r + "BobL", "AntennaTipL", r, [-0.2, 2.58, 0.05], [0.09, 0.09, 0.09], "Sphere", "#ff8fb1"),
                 part(r + "BobR", "AntennaTipR", r, [0.2, 2.58, 0.05], [0.09, 0.09, 0.09], "Sphere", "#ff8fb1"),
                 part(r + "Stripe", "Stripe", r, [0, 1.1, 0], [0.6, 0.06, 0.52], "Cylinder", "#8a6a4f")]
    elif ex == "raincoat":
        objs += [part(r + "Coat", "Coat", r, [0, 0.9, 0], [0.7, 0.4, 0.7], "Cone", top),
                 part(r + "ButtonA", "CoatButton", r, [0, 1.15, 0.25], [0.06, 0.06, 0.03], "Sphere", "#ffd23f"),
                 part(r + "ButtonB", "CoatButton", r, [0, 0.98, 0.3], [0.06, 0.06, 0.03], "Sphere", "#ffd23f")]
    head = "// %s, a street character of the town; made by tools/street_characters.py. Feet at y = 0, facing +z.\n" % c["name"]
    return head + "{\"objects\": [\n" + ",\n".join("  " + json.dumps(o) for o in objs) + "\n]}\n"


if __name__ == "__main__":
    for c in CHARS:
        with open("content/templates/characters/street/%s.json" % c["name"], "w") as f:
            f.write(character(c))
