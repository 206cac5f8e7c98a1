#!/usr/bin/env python3
"""Writes assets/scenes/arena.json, the playground level, from the description below.

The level: a 90 x 90 m floor with a grid every 2 m, low walls on most of its rim and two
open stretches marked by yellow and black stripes and orange posts; a terrace, a tower and
a perch joined by ramps, a ferry that shuttles between the tower and the perch, a vault
whose door a pressure plate opens, props spread over the floor and the characters placed
apart. Out-of-bounds volumes sit 6 m under the floor, so a fall comes back in about a
second. The HUD has a frame counter, buttons for pause, slow motion and the camera switch,
a hint of the controls that fades, and the pause menu.
"""
import json
import math
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "scenes", "arena.json")

HALF = 45.0          # the floor runs from -45 to 45 m in x and z
WALL_HEIGHT = 1.0
WALL_THICKNESS = 0.8

FLOOR = [0.52, 0.60, 0.47, 1]
STONE = [0.64, 0.60, 0.53, 1]
WALL = [0.55, 0.53, 0.58, 1]
RAMP = [0.70, 0.62, 0.48, 1]
WARNING_YELLOW = [0.95, 0.78, 0.12, 1]
WARNING_DARK = [0.12, 0.12, 0.13, 1]
POST = [0.95, 0.45, 0.10, 1]
GADGET = [0.30, 0.62, 0.85, 1]
PLATE = [0.90, 0.25, 0.22, 1]
VOID = [0.06, 0.07, 0.11, 1]
SKY = [0.56, 0.72, 0.90, 1]

objects = []


def r(v):
    return round(v, 4)


def vec(*xs):
    return [r(x) for x in xs]


def box(name, centre, size, color, layer="Ground", collider=True, rotation=None, material=None, friction=0.9):
    components = []
    if collider:
        components.append({"type": "BoxCollider", "size": vec(*size), "friction": friction})
    components.append({"type": "MeshRenderer", "mesh": {"primitive": "box", "size": vec(*size)},
                       "materials": [material or {"color": color}]})
    o = {"name": name, "layer": layer, "position": vec(*centre)}
    if rotation is not None:
        o["rotation"] = {"euler": vec(*rotation)}
    o["components"] = components
    return o


def ramp(name, x, width, z_low, z_high, y_low, y_high, thickness=0.4):
    """A ramp along +z whose top runs from (z_low, y_low) up to (z_high, y_high)."""
    run = z_high - z_low
    rise = y_high - y_low
    length = math.hypot(run, rise)
    angle = math.degrees(math.atan2(rise, run))
    # A positive pitch tilts +z down, so the ramp's rising end takes a negative one; the
    # box's centre sits half its thickness below the middle of its top face.
    n = (math.sin(math.radians(angle)), math.cos(math.radians(angle)))
    centre = (x, (y_low + y_high) / 2 - n[1] * thickness / 2, (z_low + z_high) / 2 + n[0] * thickness / 2)
    return box(name, centre, (width, thickness, length + 0.3), RAMP, rotation=(-angle, 0, 0))


def wall_x(name, z, x0, x1):
    return box(name, ((x0 + x1) / 2, WALL_HEIGHT / 2, z), (x1 - x0, WALL_HEIGHT, WALL_THICKNESS), WALL)


def wall_z(name, x, z0, z1):
    return box(name, (x, WALL_HEIGHT / 2, (z0 + z1) / 2), (WALL_THICKNESS, WALL_HEIGHT, z1 - z0), WALL)


def warning_edge(name, along, fixed, a0, a1, inward):
    """Stripes along an open edge and a post at each end; along is "x" or "z"."""
    children = []
    tile = 2.5
    count = int(round((a1 - a0) / tile))
    for i in range(count):
        a = a0 + (i + 0.5) * tile
        colour = WARNING_YELLOW if i % 2 == 0 else WARNING_DARK
        # Drawn only: a kerb that feet could catch on would trip the walker at the edge.
        if along == "x":
            centre, size = (a, 0.012, fixed - inward * 0.75), (tile, 0.02, 1.5)
        else:
            centre, size = (fixed - inward * 0.75, 0.012, a), (1.5, 0.02, tile)
        children.append(box("Stripe%d" % i, centre, size, colour, layer="Default", collider=False))
    for i, a in enumerate((a0, a1)):
        centre = (a, 0.8, fixed - inward * 0.4) if along == "x" else (fixed - inward * 0.4, 0.8, a)
        children.append(box("Post%d" % i, centre, (0.4, 1.6, 0.4), POST))
    return {"name": name, "children": children}


def prop(name, kind, position, size, mass, color, tag="CanBeGrabbed"):
    o = {"name": name, "tag": tag, "layer": "Props", "position": vec(*position)}
    if kind == "box":
        o["components"] = [
            {"type": "Rigidbody", "mass": mass},
            {"type": "BoxCollider", "size": vec(*size), "friction": 0.7},
            {"type": "MeshRenderer", "mesh": {"primitive": "roundedBox", "size": vec(*size), "radius": 0.05},
             "materials": [{"color": color}]},
        ]
    else:
        o["components"] = [
            {"type": "Rigidbody", "mass": mass},
            {"type": "SphereCollider", "radius": size, "friction": 0.6, "bounciness": 0.25},
            {"type": "MeshRenderer", "mesh": {"primitive": "sphere", "radius": size}, "materials": [{"color": color}]},
        ]
    return o


def volume(name, layer, component):
    # Wide enough to catch anything thrown off the level; its top 6 m under the floor.
    return {"name": name, "layer": layer, "position": [0, -9, 0],
            "components": [{"type": "BoxCollider", "size": [400, 6, 400], "isTrigger": True}, component]}


def rect(anchor, pivot, position, size):
    return {"type": "RectTransform", "anchorMin": anchor, "anchorMax": anchor, "pivot": pivot,
            "anchoredPosition": position, "sizeDelta": size}


def fill():
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def label(text, size, bold=False, color=None, alignment="MiddleCenter"):
    t = {"type": "Text", "text": text, "fontSize": size, "alignment": alignment, "raycastTarget": False}
    if bold:
        t["bold"] = True
    if color:
        t["color"] = color
    return t


def button(name, transform, colour, on_click, text, text_size=22, extra=None):
    return {"name": name, "components": [transform, {"type": "Image", "color": colour},
                                          {"type": "Button", "onClick": on_click}] + (extra or []),
            "children": [{"name": "Label", "components": [fill(), label(text, text_size, bold=True)]}]}


def call(target, component, operation):
    return {"target": target, "component": component, "operation": operation}


# --- cameras and light -------------------------------------------------------------------

objects.append({
    "name": "Main Camera", "tag": "MainCamera", "position": [-8, 4, -38], "rotation": {"euler": [20, 0, 0]},
    "components": [
        {"type": "Camera", "fieldOfView": 60, "farClipPlane": 500, "backgroundColor": SKY,
         "fogStart": 70, "fogEnd": 260},
        # Pitch held 18 to 50 degrees down: lying on the floor after a fall, the player is
        # still seen from above, not from the floor.
        {"type": "CameraController", "WobRoot": "Player/Root", "distance": 8, "smoothness": 0.15,
         "rotateCamera": True, "minAngle": -50, "maxAngle": -18},
    ],
})
objects.append({
    "name": "Overview Camera", "tag": "MainCamera", "active": False, "position": [0, 50, -60],
    "components": [
        {"type": "Camera", "fieldOfView": 55, "farClipPlane": 600, "backgroundColor": SKY,
         "fogStart": 120, "fogEnd": 380},
        {"type": "OverviewCamera", "centre": [0, 0, 0], "distance": 85, "pitch": 42, "yaw": 20},
    ],
})
objects.append({"name": "Sun", "rotation": {"euler": [50, -35, 0]},
                "components": [{"type": "Light", "intensity": 1.1}]})

# --- the level ---------------------------------------------------------------------------

# The floor and the void receive shadows but cast none: nothing lies under them to shade,
# and as casters they would fill the whole shadow map every frame.
objects.append(box("Floor", (0, -0.5, 0), (2 * HALF, 1, 2 * HALF), FLOOR,
                   material={"color": FLOOR, "grid": 2, "specular": 0.1, "castShadows": False}))
# Dark and far below, fading into the sky with distance: nothing there to land on.
objects.append({"name": "Void", "position": [0, -70, 0], "components": [
    {"type": "MeshRenderer", "mesh": {"primitive": "plane", "width": 800, "depth": 800},
     "materials": [{"color": VOID, "specular": 0, "castShadows": False}]}]})

# The rim: walls everywhere except the west stretch z in [-5, 15] and the north stretch x in [10, 45].
H, T = HALF, WALL_THICKNESS / 2
rim = [
    wall_x("South", -H + T, -H, H),
    wall_z("East", H - T, -H, H),
    wall_z("WestSouth", -H + T, -H, -5),
    wall_z("WestNorth", -H + T, 15, H),
    wall_x("NorthWest", H - T, -H, 10),
]
objects.append({"name": "Rim", "children": rim})
objects.append(warning_edge("West Edge", "z", -H, -5, 15, -1))
objects.append(warning_edge("North Edge", "x", H, 10, H, 1))

# Terrace (1.2 m) with a ramp from the south, the tower (2.4 m) with a ramp from the
# terrace, and the perch (2.4 m) with a long ramp down to the floor; the ferry links the
# tower and the perch through the air. Ramps climb 8 to 14 degrees.
objects.append(box("Terrace", (24, 0.6, 0), (12, 1.2, 10), STONE))
objects.append(ramp("Terrace Ramp", 24, 4, -13, -5, 0, 1.2))
objects.append(box("Tower", (24, 1.2, 14), (8, 2.4, 8), STONE))
objects.append(ramp("Tower Ramp", 24, 4, 5, 10, 1.2, 2.4))
objects.append(box("Perch", (0, 1.2, 14), (8, 2.4, 8), STONE))
objects.append(ramp("Perch Ramp", 0, 4, 0, 10, 0, 2.4))
objects.append({
    "name": "Ferry", "layer": "Ground", "position": [18, 2.2, 14],
    "components": [
        {"type": "Rigidbody", "mass": 50, "isKinematic": True, "useGravity": False},
        {"type": "BoxCollider", "size": [4, 0.4, 4], "friction": 1.0},
        {"type": "MeshRenderer", "mesh": {"primitive": "box", "size": [4, 0.4, 4]},
         "materials": [{"color": GADGET}]},
        {"type": "MovingPlatform", "travel": [-12, 0, 0], "speed": 2, "waitTime": 2},
    ],
})

# The vault: a walled room in the south-west whose door, on its east side, slides up while
# something presses the plate in front of it. Standing on the plate opens it, but only a
# prop left there keeps it open for the walk in.
VX0, VX1, VZ0, VZ1, VH = -32, -22, -34, -24, 2.6
vault = [
    box("WallWest", (VX0 + 0.3, VH / 2, (VZ0 + VZ1) / 2), (0.6, VH, VZ1 - VZ0), WALL),
    box("WallSouth", ((VX0 + VX1) / 2, VH / 2, VZ0 + 0.3), (VX1 - VX0, VH, 0.6), WALL),
    box("WallNorth", ((VX0 + VX1) / 2, VH / 2, VZ1 - 0.3), (VX1 - VX0, VH, 0.6), WALL),
    box("WallEastSouth", (VX1 - 0.3, VH / 2, VZ0 + 1.75), (0.6, VH, 3.5), WALL),
    box("WallEastNorth", (VX1 - 0.3, VH / 2, VZ1 - 1.75), (0.6, VH, 3.5), WALL),
    box("Roof", ((VX0 + VX1) / 2, VH + 0.15, (VZ0 + VZ1) / 2), (VX1 - VX0, 0.3, VZ1 - VZ0), STONE),
]
objects.append({"name": "Vault", "children": vault})
objects.append({
    "name": "Vault Door", "layer": "Ground", "position": vec(VX1 - 0.3, VH / 2, (VZ0 + VZ1) / 2),
    "components": [
        {"type": "Rigidbody", "mass": 80, "isKinematic": True, "useGravity": False},
        {"type": "BoxCollider", "size": [0.5, VH, 3.0], "friction": 0.6},
        {"type": "MeshRenderer", "mesh": {"primitive": "box", "size": [0.5, VH, 3.0]}, "materials": [{"color": GADGET}]},
        # Slides north into the wall beside the doorway.
        {"type": "Door", "openOffset": [0, 0, 3.0], "speed": 2.5},
    ],
})
objects.append({
    "name": "Plate", "layer": "Triggers", "position": [-17, 0, -29],
    "components": [
        {"type": "BoxCollider", "size": [2.4, 0.8, 2.4], "center": [0, 0.4, 0], "isTrigger": True},
        {"type": "PressurePlate", "door": "Vault Door", "plateTop": "Plate/Top", "pressDepth": 0.05},
    ],
    "children": [box("Top", (0, 0.03, 0), (2.2, 0.06, 2.2), PLATE, layer="Default", collider=False),
                 box("Base", (0, 0.01, 0), (2.6, 0.02, 2.6), WARNING_DARK, layer="Default", collider=False)],
})

# --- characters and props ----------------------------------------------------------------

# The player's tunables for this level: 6 m/s keeps a walk readable and gives the camera
# time to follow (the components' default of 10 m/s crosses the old 24 m floor in 2.4 s);
# a jump of 6 m/s rises about 3 m (the default 18 m/s rises 20 m and lands hard enough to
# knock the player out), enough to get onto a crate or the terrace.
objects.append({"prefab": "ragdoll", "name": "Player", "position": [-8, 0, -30],
                "overrides": {"WobController.moveSpeed": 6, "WobController.jumpForce": 6}})
objects.append({"prefab": "ragdoll_npc", "name": "Npc1", "position": [-20, 0, -12]})
objects.append({"prefab": "ragdoll_npc2", "name": "Npc2", "position": [16, 0, -6]})
objects.append({"prefab": "ragdoll_npc3", "name": "Npc3", "position": [24, 1.2, 0]})

objects += [
    prop("Crate", "box", (-10, 0.5, -26), (1, 1, 1), 4, [0.72, 0.52, 0.30, 1]),
    prop("SmallBox", "box", (-6.5, 0.25, -27.8), (0.5, 0.5, 0.5), 1.5, [0.85, 0.65, 0.35, 1]),
    prop("Ball", "sphere", (-9.5, 0.3, -28.5), 0.3, 2, [0.90, 0.30, 0.55, 1]),
    prop("BigBall", "sphere", (-4, 0.5, -33), 0.5, 5, [0.35, 0.35, 0.90, 1]),
    prop("Plank", "box", (-12, 0.05, -32), (2.2, 0.1, 0.4), 3, [0.60, 0.42, 0.26, 1]),
    prop("Untagged Box", "box", (-5.5, 0.3, -31.5), (0.6, 0.6, 0.6), 2, [0.45, 0.45, 0.45, 1], tag="Untagged"),
    # A heavy crate by the plate, to push or carry onto it.
    prop("Plate Crate", "box", (-13, 0.6, -25), (1.2, 1.2, 1.2), 6, [0.80, 0.45, 0.20, 1]),
    prop("Prize", "sphere", (-27, 0.45, -29), 0.45, 3, [1.0, 0.82, 0.20, 1]),
    prop("Tower Crate", "box", (25.5, 2.9, 15.5), (1, 1, 1), 4, [0.72, 0.52, 0.30, 1]),
    prop("Terrace Ball", "sphere", (20, 1.7, -2), 0.5, 4, [0.30, 0.75, 0.45, 1]),
    prop("Field Ball", "sphere", (-14, 0.6, 10), 0.6, 4, [0.90, 0.40, 0.20, 1]),
    prop("Field Crate", "box", (12, 0.5, 26), (1, 1, 1), 4, [0.72, 0.52, 0.30, 1]),
    prop("Field Crate 2", "box", (12.2, 1.5, 26.1), (1, 1, 1), 4, [0.80, 0.60, 0.36, 1]),
]

# --- recovery ----------------------------------------------------------------------------

objects += [
    {"name": "PlayerReset", "position": [-8, 2, -30]},
    {"name": "NpcReset", "position": [0, 2, -12]},
    {"name": "PropReset", "position": [-4, 3, -22]},
    volume("OutOfBounds Player", "Triggers",
           {"type": "PlayerOutOfBounds", "Wob_Player": "Player", "Wob_Root": "Player/Root",
            "resetPoint": "PlayerReset", "instantCameraUpdate": True}),
]
for npc in ("Npc1", "Npc2", "Npc3"):
    objects.append(volume("OutOfBounds " + npc, "Triggers",
                          {"type": "PlayerOutOfBounds", "Wob_Player": npc, "Wob_Root": npc + "/Root",
                           "resetPoint": "NpcReset"}))
objects.append(volume("OutOfBounds Props", "PropTriggers", {"type": "ObjectOutOfBound", "objResetPoint": "PropReset"}))

# --- game controls -----------------------------------------------------------------------

objects.append({"name": "Game", "components": [
    {"type": "PauseMenu", "menu": "Canvas/Pause", "hideWhilePaused": ["Canvas/HUD/Buttons"]},
    {"type": "LevelReset"},
    {"type": "SlowMotionButton", "slowScale": 0.3, "label": "Canvas/HUD/Buttons/Slow/Label"},
    {"type": "CameraSwitch", "followCamera": "Main Camera", "overviewCamera": "Overview Camera"},
]})

# --- the screen (canvas units, 1280 x 720; y down, [0, 0] the top left) ------------------

BUTTON = [0.10, 0.12, 0.18, 0.72]
KEYS = ("W A S D  walk     mouse  look     space  jump / get up\n"
        "mouse buttons  grab     Q E  punch     T  slow motion     C  camera     R  reset     Esc  pause")
TOUCH = ("Left stick  walk     drag right side  look     Jump  jump / get up\n"
         "Fire1 Fire2  grab     q e  punch     buttons at the top: pause, slow motion, camera")
canvas_children = [
    # First, so that everything else lies over the look pad and takes presses before it.
    {"name": "Touch Controls", "components": [fill(), {"type": "TouchControls"}]},
    {"name": "HUD", "components": [fill()], "children": [
        {"name": "FrameCounter", "components": [
            rect([0, 0], [0, 0], [16, 12], [420, 30]),
            label("", 20, color=[1, 1, 1, 0.85], alignment="UpperLeft"),
            {"type": "FrameCounter"}]},
        {"name": "Buttons", "components": [rect([1, 0], [1, 0], [-16, 12], [420, 56])], "children": [
            button("Camera", rect([1, 0], [1, 0], [-288, 0], [120, 56]), BUTTON,
                   call("Game", "CameraSwitch", "Switch"), "Camera"),
            button("Slow", rect([1, 0], [1, 0], [-72, 0], [206, 56]), BUTTON,
                   call("Game", "SlowMotionButton", "Toggle"), "Slow motion"),
            button("Pause", rect([1, 0], [1, 0], [0, 0], [64, 56]), BUTTON,
                   call("Game", "PauseMenu", "TogglePause"), "II", text_size=26),
        ]},
    ]},
    # Under the HUD buttons, clear of the touch controls at the bottom.
    {"name": "Hint", "components": [rect([0.5, 0], [0.5, 0], [0, 84], [1060, 84]),
                                     {"type": "Image", "color": [0.05, 0.06, 0.10, 0.6], "raycastTarget": False},
                                     {"type": "ControlsHint", "keysText": KEYS, "touchText": TOUCH,
                                      "showSeconds": 7, "fadeSeconds": 2}],
     "children": [{"name": "Text", "components": [fill(), label("", 21, color=[1, 1, 1, 0.95])]}]},
    {"name": "Pause", "active": False, "components": [fill(), {"type": "Image", "color": [0.02, 0.03, 0.06, 0.62]}],
     "children": [
         {"name": "Title", "components": [rect([0.5, 0.5], [0.5, 0.5], [0, -150], [600, 80]),
                                          label("Paused", 56, bold=True)]},
         button("Resume", rect([0.5, 0.5], [0.5, 0.5], [0, -40], [320, 68]), [0.20, 0.55, 0.30, 0.95],
                call("Game", "PauseMenu", "Resume"), "Resume", text_size=28),
         button("Reset", rect([0.5, 0.5], [0.5, 0.5], [0, 44], [320, 68]), [0.25, 0.35, 0.60, 0.95],
                call("Game", "LevelReset", "ResetLevel"), "Reset level", text_size=28),
         button("Menu", rect([0.5, 0.5], [0.5, 0.5], [0, 128], [320, 68]), [0.45, 0.25, 0.25, 0.95],
                call("Canvas/Pause/Menu", "SceneLoadButton", "Load"), "Back to the menu", text_size=28,
                extra=[{"type": "SceneLoadButton", "sceneName": "menu"}]),
     ]},
]
objects.append({"name": "Canvas",
                "components": [{"type": "Canvas", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5}],
                "children": canvas_children})


def compact(value, indent=0):
    """JSON with one object per line where it fits, so the file reads like a hand-written scene."""
    pad = "  " * indent
    text = json.dumps(value, ensure_ascii=False)
    if len(text) + len(pad) <= 110 or not isinstance(value, (dict, list)):
        return text
    if isinstance(value, list):
        return "[\n" + ",\n".join(pad + "  " + compact(v, indent + 1) for v in value) + "\n" + pad + "]"
    items = [pad + "  " + json.dumps(k) + ": " + compact(v, indent + 1) for k, v in value.items()]
    return "{\n" + ",\n".join(items) + "\n" + pad + "}"


HEADER = """// Generated by scripts/make_arena.py; edit the script, not this file.
// The playground: walk (W A S D), look (mouse), jump or get up (space), grab (mouse buttons),
// punch (Q, E); T slow motion, C the overview camera, R reset, Esc pause, F1 the inspector.
// The player walks at 6 m/s and jumps at 6 m/s here (the components' defaults are 10 and
// 18): slow enough to steer on a large floor, high enough for a crate or the terrace.
"""

if __name__ == "__main__":
    with open(OUT, "w") as f:
        f.write(HEADER)
        f.write(compact({"objects": objects}))
        f.write("\n")
