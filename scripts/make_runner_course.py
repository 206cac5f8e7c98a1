#!/usr/bin/env python3
"""Writes assets/prefabs/runner_course.json, the solo runner course, from the layout below.

The course has fixed world coordinates (the prefab's root stays at the origin): the runner
stands at z = 0 between the sideways bounds x = -2.58 and 6.12 that the touch surface keeps
it in, and the floor streams towards it along -z. Everything stays within x -8..12,
y -10..20, z -30..400 at the start of a run, where the menu keeps none of its own objects.

Pieces, each told apart by colour and shape from the gameplay camera behind the runner:
- floor: a kinematic slab (FloorMove gives it its velocity each step), three blue lanes
  with white lines between them, and red-and-white edge bands where the runner's side
  stops at the bounds;
- runner "Guy 1 Player": a green figure whose body is one frictionless box (the floor
  slides under it) that cannot tip over; its model runs and jumps by anim/character.json;
- obstacles, children of the floor so they stream with it, each with a kinematic body of
  its own, because it moves on the floor and because the floor's shape stays one box: red cubes that shoot across the lanes and slide
  back, yellow beams and purple crosses that spin at knee height, pink lollipop balls
  swinging under grey gantries (anim/lollipop_swing.json);
- trigger volumes that put the runner back at its start: behind it, beside the floor and
  below it;
- a canvas with the full-screen touch surface: drag to steer, tap to jump.
"""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "prefabs")

MIN_X, MAX_X = -2.58, 6.12  # the runner's bounds, as the touch surface clamps them
CENTRE_X = round((MIN_X + MAX_X) / 2, 3)
LANE = round((MAX_X - MIN_X) / 3, 3)
LANES = [round(MIN_X + LANE * (i + 0.5), 3) for i in range(3)]
RUNNER_RADIUS = 0.35
FLOOR_WIDTH = 10.34
# Obstacle sections: the pattern below repeated, so a run lasts about five minutes.
SECTION_LENGTH = 350.0
SECTIONS = 6
FLOOR_NEAR, FLOOR_FAR = -15.0, 35.0 + SECTION_LENGTH * SECTIONS
FLOOR_Z = (FLOOR_NEAR + FLOOR_FAR) / 2
FLOOR_LENGTH = FLOOR_FAR - FLOOR_NEAR
FLOOR_Y = -0.5  # a 1 m slab whose top is at y = 0
TOP = 0.5  # the slab's top in its own frame

COLOURS = {
    "floor": [0.17, 0.2, 0.27, 1],
    "laneA": [0.24, 0.46, 0.74, 1],
    "laneB": [0.3, 0.56, 0.84, 1],
    "line": [0.95, 0.96, 0.98, 1],
    "edgeRed": [0.92, 0.16, 0.12, 1],
    "edgeWhite": [0.97, 0.97, 0.97, 1],
    "body": [0.25, 0.82, 0.22, 1],
    "legs": [0.12, 0.18, 0.4, 1],
    "skin": [0.98, 0.8, 0.64, 1],
    "cube": [0.9, 0.13, 0.12, 1],
    "beam": [1.0, 0.8, 0.06, 1],
    "hub": [0.2, 0.2, 0.22, 1],
    "cross": [0.62, 0.22, 0.88, 1],
    "ball": [1.0, 0.36, 0.68, 1],
    "stick": [0.96, 0.96, 0.94, 1],
    "gantry": [0.55, 0.58, 0.62, 1],
}

# One section's obstacles by the world z where they stand at the start of a run. The floor
# streams 28 m during the 4 s start wait: nothing stands nearer than 40 m.
SECTION = [
    (45, "cube", {"from": 0, "to": 2}),
    (70, "beam", {}),
    (95, "lollipop", {"delay": True}),
    (120, "cross", {"lane": 0}),
    (120, "cross", {"lane": 2}),
    (145, "cube", {"from": 2, "to": 0}),
    (170, "lollipop", {"delay": False}),
    (195, "beam", {"speed": -3}),
    (220, "cube", {"from": 0, "to": 2}),
    (245, "cross", {"lane": 1}),
    (270, "lollipop", {"delay": True}),
    (295, "cube", {"from": 2, "to": 0}),
    (320, "beam", {}),
    (345, "lollipop", {"delay": False}),
    (370, "cross", {"lane": 0}),
    (370, "cross", {"lane": 2}),
]


def mirrored(args):
    """The same obstacle with the lanes swapped end for end."""
    out = dict(args)
    for key in ("lane", "from", "to"):
        if key in out:
            out[key] = 2 - out[key]
    return out


def layout():
    """Every obstacle of the course, section after section, nearest first."""
    out = []
    for section in range(SECTIONS):
        for z, kind, args in SECTION:
            out.append((z + section * SECTION_LENGTH, kind, mirrored(args) if section % 2 else args))
    return out


def r(v):
    return round(v, 3)


def material(name):
    return [{"color": COLOURS[name]}]


def box_mesh(size, colour, rounded=None):
    mesh = {"primitive": "roundedBox", "size": size, "radius": rounded} if rounded else {"primitive": "box", "size": size}
    return {"type": "MeshRenderer", "mesh": mesh, "materials": material(colour)}


def on_floor(x, y, z):
    """A world point as a position in the floor's frame."""
    return [r(x - CENTRE_X), r(y - FLOOR_Y), r(z - FLOOR_Z)]


def stripe(name, x, width, colour, lift=0.004, length=FLOOR_LENGTH, z=FLOOR_Z):
    """A flat band painted on the floor: drawn only, nothing to collide with."""
    return {"name": name, "position": [r(x - CENTRE_X), r(TOP + lift), r(z - FLOOR_Z)],
            "components": [box_mesh([r(width), 0.004, r(length)], colour)]}


def kinematic_body():
    return {"type": "Rigidbody", "isKinematic": True, "useGravity": False}


def floor_markings():
    out = []
    edge = LANE  # lanes, then the lines between them on top
    for i, x in enumerate(LANES):
        out.append(stripe("Lane %d" % (i + 1), x, edge, "laneB" if i == 1 else "laneA"))
    for i in range(1, 3):
        out.append(stripe("Line %d" % i, MIN_X + LANE * i, 0.08, "line", lift=0.008))
    # Where the runner's side stops: bands of red and white every 2 m, like a kerb.
    for side, x in (("Left", MIN_X - RUNNER_RADIUS - 0.15), ("Right", MAX_X + RUNNER_RADIUS + 0.15)):
        out.append(stripe("Edge %s" % side, x, 0.3, "edgeWhite", lift=0.006))
        parts = []
        z = FLOOR_NEAR
        while z < FLOOR_FAR:
            parts.append({"mesh": {"primitive": "box", "size": [0.3, 0.004, 1.0]}, "position": [0, 0, r(z + 0.5 - FLOOR_Z)]})
            z += 2.0
        out.append({"name": "Edge %s Red" % side, "position": [r(x - CENTRE_X), r(TOP + 0.008), 0],
                    "components": [{"type": "MeshRenderer", "mesh": {"parts": parts}, "materials": material("edgeRed")}]})
    return out


def cube(n, z, from_lane, to_lane):
    size = 1.0  # low enough to jump over
    start = on_floor(LANES[from_lane] + (-0.6 if from_lane == 0 else 0.6), size / 2 + 0.02, z)
    target = on_floor(LANES[to_lane], size / 2 + 0.02, z)
    return {"name": "Cube %d" % n, "position": start,
            "components": [kinematic_body(), {"type": "BoxCollider", "size": [size] * 3},
                           box_mesh([size] * 3, "cube", rounded=0.12),
                           {"type": "CubeAddForce", "targetVector": target}]}


def beam(n, z, speed):
    length, height = 7.2, 0.42
    return {"name": "Beam %d" % n, "position": on_floor(CENTRE_X, 0.3, z),
            "components": [kinematic_body(), {"type": "BoxCollider", "size": [length, 0.3, 0.3]},
                           box_mesh([length, 0.3, 0.3], "beam", rounded=0.1),
                           {"type": "CenterRay", **({"speedRotate": speed} if speed is not None else {})}],
            "children": [{"name": "Hub", "position": [0, r(height - 0.3), 0],
                          "components": [{"type": "BoxCollider", "size": [0.5, 0.9, 0.5]},
                                         box_mesh([0.5, 0.9, 0.5], "hub", rounded=0.2)]}]}


def cross(n, z, lane):
    arm = 2.7
    arms = []
    for name, size in (("Arm X", [arm, 0.3, 0.3]), ("Arm Z", [0.3, 0.3, arm])):
        arms.append({"name": name, "components": [{"type": "BoxCollider", "size": size}, box_mesh(size, "cross", rounded=0.1)]})
    return {"name": "Cross %d" % n, "position": on_floor(LANES[lane], 0.3, z),
            "components": [kinematic_body(), {"type": "CrestRotate", "rotateSpeed": 4}], "children": arms}


def lollipop(n, z, delay):
    bar_y, stick, radius = 5.2, 3.9, 0.75
    post_x = (-3.2, 6.74)
    pivot = {"name": "Pivot", "position": [0, r(bar_y - 5.05), 0],
             "components": [{"type": "Animator", "controller": "anim/lollipop_swing.json", "enabled": not delay},
                            {"type": "PivotChupaChups", "isDelay": delay,
                             **({"animator": "Floor/Lollipop %d/Pivot" % n} if delay else {})}],
             "children": [
                 {"name": "Stick", "position": [0, r(-stick / 2), 0],
                  "components": [{"type": "MeshRenderer", "mesh": {"primitive": "cylinder", "radius": 0.06, "height": stick},
                                  "materials": material("stick")}]},
                 {"name": "Sphere", "position": [0, r(-stick), 0],
                  "components": [kinematic_body(), {"type": "SphereCollider", "radius": radius},
                                 {"type": "MeshRenderer", "mesh": {"primitive": "sphere", "radius": radius},
                                  "materials": [{"color": COLOURS["ball"], "specular": 0.6}]},
                                 {"type": "SphereChupaChups"}]}]}
    # A gantry over the lanes: posts on the floor's shoulders and a bar that holds the pivot.
    span = post_x[1] - post_x[0]
    gantry = []
    for side, x in zip(("Left", "Right"), post_x):
        gantry.append({"name": "Post %s" % side, "position": [r(x - CENTRE_X), r(5.05 / 2 - 5.05), 0],
                       "components": [{"type": "BoxCollider", "size": [0.3, 5.05, 0.3]}, box_mesh([0.3, 5.05, 0.3], "gantry")]})
    gantry.append({"name": "Bar", "position": [r((post_x[0] + post_x[1]) / 2 - CENTRE_X), r(bar_y - 5.05), 0],
                   "components": [box_mesh([r(span + 0.3), 0.3, 0.3], "gantry")]})
    # The gantry has a body of its own: a collider baked into the moving floor's shape would
    # make the floor a compound, whose resting contacts with the runner flicker.
    return {"name": "Lollipop %d" % n, "position": on_floor(CENTRE_X, 5.05, z), "components": [kinematic_body()],
            "children": gantry + [pivot]}


def runner():
    def limb(name, x, y, radius, length, colour):
        return {"name": name, "position": [x, y, 0],
                "components": [{"type": "MeshRenderer",
                                "mesh": {"parts": [{"mesh": {"primitive": "capsule", "radius": radius, "height": length},
                                                    "position": [0, r(-length / 2 + radius), 0]}]},
                                "materials": material(colour)}]}
    model = {"name": "Model",
             "components": [{"type": "Animator", "controller": "anim/character.json"}],
             "children": [
                 {"name": "Torso", "position": [0, 1.2, 0], "components": [box_mesh([0.5, 0.62, 0.3], "body", rounded=0.1)]},
                 {"name": "Head", "position": [0, 1.7, 0],
                  "components": [{"type": "MeshRenderer", "mesh": {"primitive": "sphere", "radius": 0.19},
                                  "materials": material("skin")}]},
                 limb("LeftArm", -0.33, 1.46, 0.08, 0.62, "body"),
                 limb("RightArm", 0.33, 1.46, 0.08, 0.62, "body"),
                 limb("LeftLeg", -0.13, 0.9, 0.1, 0.9, "legs"),
                 limb("RightLeg", 0.13, 0.9, 0.1, 0.9, "legs"),
             ]}
    return {"name": "Guy 1 Player", "position": [CENTRE_X, 0.02, 0],
            "components": [
                {"type": "Rigidbody", "mass": 1, "isKinematic": True, "constraints": "FreezeRotation"},
                # Frictionless, so the floor slides under the runner instead of carrying it off.
                # A box rests on the streaming floor steadily; a capsule's contact with it is
                # lost now and then (the contact points drift with the floor every step).
                {"type": "BoxCollider", "size": [r(2 * RUNNER_RADIUS), 1.8, 0.44], "center": [0, 0.9, 0], "friction": 0},
                {"type": "PlayerControl"},
                {"type": "PlayerControlBones"}],
            "children": [model]}


def volume(name, centre, size):
    return {"name": name, "layer": "Triggers", "position": centre,
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": size}]}


def canvas():
    surface = {"name": "TouchSurface",
               "components": [
                   {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                   {"type": "Image", "color": [1, 1, 1, 0]},
                   {"type": "TapScreenForPayer", "player": "Guy 1 Player", "floorMove": "Floor", "upImpulse": 250},
                   {"type": "Button", "pressedTint": [1, 1, 1, 1],
                    "onClick": {"target": "Canvas/TouchSurface", "component": "TapScreenForPayer", "operation": "JumpTouch"}}]}
    return {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1280, 720]}], "children": [surface]}


def course():
    children = floor_markings()
    counts = {}
    for z, kind, args in layout():
        counts[kind] = counts.get(kind, 0) + 1
        n = counts[kind]
        if kind == "cube":
            children.append(cube(n, z, args["from"], args["to"]))
        elif kind == "beam":
            children.append(beam(n, z, args.get("speed")))
        elif kind == "cross":
            children.append(cross(n, z, args["lane"]))
        elif kind == "lollipop":
            children.append(lollipop(n, z, args["delay"]))
    floor = {"name": "Floor", "layer": "Ground", "position": [CENTRE_X, FLOOR_Y, FLOOR_Z],
             "components": [kinematic_body(),
                            {"type": "BoxCollider", "size": [FLOOR_WIDTH, 1, FLOOR_LENGTH], "friction": 0.8},
                            box_mesh([FLOOR_WIDTH, 1, FLOOR_LENGTH], "floor"),
                            {"type": "FloorMove", "speedZ": 7}],
             "children": children}
    side = 3.7
    volumes = [
        volume("Back Zone", [2, 1.5, -5], [20, 7, 3]),
        volume("Side Zone Left", [r(-8 + side / 2), 1, 5], [side, 8, 70]),
        volume("Side Zone Right", [r(12 - side / 2), 1, 5], [side, 8, 70]),
        volume("Fall Zone", [2, -8, 185], [20, 2, 430]),
    ]
    # The floor and the runner come before the touch surface: switching the course on wakes
    # them first, and the surface's start of a run finds them ready.
    return {"name": "Runner Course", "children": [floor, runner()] + volumes + [canvas()]}


def dump(value, indent=0):
    """JSON with every value that fits on a short line written on one line."""
    flat = json.dumps(value)
    if len(flat) + indent <= 110 or not isinstance(value, (dict, list)):
        return flat
    pad = " " * (indent + 1)
    if isinstance(value, dict):
        items = ["%s%s: %s" % (pad, json.dumps(k), dump(v, indent + 1)) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + dump(v, indent + 1) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def main():
    path = os.path.join(ROOT, "runner_course.json")
    with open(path, "w") as f:
        f.write("// Generated by scripts/make_runner_course.py; edit the script, not this file.\n")
        f.write(dump(course()) + "\n")


if __name__ == "__main__":
    main()
