#!/usr/bin/env python3
"""Writes assets/prefabs/ragdoll.json (the player, layer Player_1) and ragdoll_npc.json
(a character without input, layer Player_2) from one description of the rig.

All parts start with identity rotations, so every joint's start pose (R0) is identity and
the controller's literal pose targets mean the same on every character.

Joint frames:
- root: anchored to the world, free linear motion, identity frames: its target turns the
  whole body (facing) and its drive holds it upright;
- torso, head, legs, feet: joint X = world x, so adding to a target's x bends about the
  body's side axis (a leg swings forward, a knee bends back, the torso leans);
- arms: joint X = up, joint Y = out along the arm, so the reach and punch poses raise the
  arm forward and pull it back.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "prefabs")

SKIN = [0.93, 0.76, 0.62, 1]
PANTS = [0.22, 0.27, 0.42, 1]
SHOE = [0.16, 0.15, 0.15, 1]

X_AXIS = ([1, 0, 0], [0, 1, 0])
ARM_LEFT = ([0, 1, 0], [-1, 0, 0])
ARM_RIGHT = ([0, 1, 0], [-1, 0, 0])

# Arms rest drooped 65 degrees from the horizontal, a rotation about the joint's Z axis.
import math
_h = math.radians(65) / 2
REST_LEFT_ARM = [0, 0, -round(math.sin(_h), 4), round(math.cos(_h), 4)]
REST_RIGHT_ARM = [0, 0, round(math.sin(_h), 4), round(math.cos(_h), 4)]

# name, parent, world centre, collider, mass, mesh, material, joint anchor (world), frames, rest target, drive spring
PARTS = [
    ("Root", None, [0, 1.10, 0], ("box", [0.30, 0.16, 0.20]), 6.0, ("roundedBox", [0.30, 0.18, 0.20]), "shirt", [0, 1.10, 0], X_AXIS, None, 5000),
    ("Body", "Root", [0, 1.40, 0], ("box", [0.34, 0.40, 0.20]), 9.0, ("roundedBox", [0.36, 0.42, 0.22]), "shirt", [0, 1.19, 0], X_AXIS, None, 500),
    ("Head", "Body", [0, 1.79, 0], ("sphere", 0.13), 3.0, ("sphere", 0.14), "skin", [0, 1.63, 0], X_AXIS, None, 500),
    ("UpperRightArm", "Body", [0.35, 1.54, 0], ("capsuleX", 0.05, 0.30), 1.5, ("capsuleX", 0.055, 0.30), "shirt", [0.19, 1.54, 0], ARM_RIGHT, REST_RIGHT_ARM, 500),
    ("LowerRightArm", "UpperRightArm", [0.65, 1.54, 0], ("capsuleX", 0.045, 0.27), 1.0, ("capsuleX", 0.05, 0.27), "skin", [0.51, 1.54, 0], ARM_RIGHT, None, 500),
    ("UpperLeftArm", "Body", [-0.35, 1.54, 0], ("capsuleX", 0.05, 0.30), 1.5, ("capsuleX", 0.055, 0.30), "shirt", [-0.19, 1.54, 0], ARM_LEFT, REST_LEFT_ARM, 500),
    ("LowerLeftArm", "UpperLeftArm", [-0.65, 1.54, 0], ("capsuleX", 0.045, 0.27), 1.0, ("capsuleX", 0.05, 0.27), "skin", [-0.51, 1.54, 0], ARM_LEFT, None, 500),
    ("UpperRightLeg", "Root", [0.10, 0.77, 0], ("capsuleY", 0.07, 0.42), 3.0, ("capsuleY", 0.075, 0.44), "pants", [0.10, 1.00, 0], X_AXIS, None, 500),
    ("LowerRightLeg", "UpperRightLeg", [0.10, 0.31, 0], ("capsuleY", 0.06, 0.42), 2.0, ("capsuleY", 0.065, 0.44), "pants", [0.10, 0.54, 0], X_AXIS, None, 500),
    ("UpperLeftLeg", "Root", [-0.10, 0.77, 0], ("capsuleY", 0.07, 0.42), 3.0, ("capsuleY", 0.075, 0.44), "pants", [-0.10, 1.00, 0], X_AXIS, None, 500),
    ("LowerLeftLeg", "UpperLeftLeg", [-0.10, 0.31, 0], ("capsuleY", 0.06, 0.42), 2.0, ("capsuleY", 0.065, 0.44), "pants", [-0.10, 0.54, 0], X_AXIS, None, 500),
    ("RightFoot", "LowerRightLeg", [0.10, 0.045, 0.03], ("box", [0.12, 0.08, 0.26]), 3.0, ("roundedBox", [0.13, 0.09, 0.27]), "shoe", [0.10, 0.09, 0.03], X_AXIS, None, 500),
    ("LeftFoot", "LowerLeftLeg", [-0.10, 0.045, -0.03], ("box", [0.12, 0.08, 0.26]), 3.0, ("roundedBox", [0.13, 0.09, 0.27]), "shoe", [-0.10, 0.09, -0.03], X_AXIS, None, 500),
]
HANDS = [
    ("RightHand", "LowerRightArm", [0.84, 1.54, 0], 0.06, 0.8, [0.79, 1.54, 0]),
    ("LeftHand", "LowerLeftArm", [-0.84, 1.54, 0], 0.06, 0.8, [-0.79, 1.54, 0]),
]
# The engine caps angular speed at 7 rad/s by default; a punching arm spins faster than that,
# and capping it after the solver pulls the joints apart for a few steps.
MAX_ANGULAR_SPEED = 50

IMPACT_PARTS = {"Root", "Body", "Head", "UpperRightArm", "UpperLeftArm", "UpperRightLeg", "UpperLeftLeg"}


def sub(a, b):
    return [round(x - y, 4) for x, y in zip(a, b)]


def drive(spring):
    return {"positionSpring": spring, "positionDamper": 0, "maximumForce": "Infinity"}


FOOT_FORWARD = 0.05


def collider(spec, part=""):
    kind = spec[0]
    if kind == "box" and part.endswith("Foot"):
        return {"type": "BoxCollider", "size": spec[1], "center": [0, 0, FOOT_FORWARD], "friction": 0.9}
    if kind == "box":
        return {"type": "BoxCollider", "size": spec[1], "friction": 0.8}
    if kind == "sphere":
        return {"type": "SphereCollider", "radius": spec[1], "friction": 0.8}
    return {"type": "CapsuleCollider", "radius": spec[1], "height": spec[2], "direction": 0 if kind == "capsuleX" else 1,
            "friction": 0.8}


def mesh(spec, part=""):
    kind = spec[0]
    if kind == "roundedBox" and part.endswith("Foot"):
        return {"parts": [{"mesh": {"primitive": "roundedBox", "size": spec[1], "radius": 0.03},
                           "position": [0, 0, FOOT_FORWARD]}]}
    if kind == "roundedBox":
        return {"primitive": "roundedBox", "size": spec[1], "radius": 0.05}
    if kind == "sphere":
        return {"primitive": "sphere", "radius": spec[1]}
    return {"primitive": "capsule", "radius": spec[1], "height": spec[2], "axis": "x" if kind == "capsuleX" else "y"}


def build(layer, shirt, use_controls, name, jump_force=None):
    materials = {"skin": SKIN, "shirt": shirt, "pants": PANTS, "shoe": SHOE}
    paths = {}
    centres = {}
    nodes = {}
    for p in PARTS:
        part, parent = p[0], p[1]
        paths[part] = part if parent is None else paths[parent] + "/" + part
        centres[part] = p[2]
    for h in HANDS:
        paths[h[0]] = paths[h[1]] + "/" + h[0]
        centres[h[0]] = h[2]

    for (part, parent, centre, col, mass, msh, mat, anchor, frames, rest, spring) in PARTS:
        joint = {
            "type": "ConfigurableJoint",
            "anchor": sub(anchor, centre),
            "axis": frames[0], "secondaryAxis": frames[1],
            "angularXDrive": drive(spring), "angularYZDrive": drive(spring),
        }
        if parent is None:
            joint.update({"xMotion": "Free", "yMotion": "Free", "zMotion": "Free"})
        else:
            joint.update({"connectedBody": paths[parent], "xMotion": "Locked", "yMotion": "Locked", "zMotion": "Locked"})
        if rest is not None:
            joint["targetRotation"] = rest
        components = [
            {"type": "Rigidbody", "mass": mass, "maxAngularVelocity": MAX_ANGULAR_SPEED},
            collider(col, part),
            joint,
            {"type": "MeshRenderer", "mesh": mesh(msh, part), "materials": [{"color": materials[mat]}]},
        ]
        if part in IMPACT_PARTS:
            components.append({"type": "ImpactContact", "Wob_Player": "."})
        if part.endswith("Foot"):
            components.append({"type": "FeetContact", "Wob_Player": "."})
        nodes[part] = {"name": part, "layer": layer,
                       "position": sub(centre, centres[parent]) if parent else sub(centre, [0, 0, 0]),
                       "components": components, "children": []}
        if parent:
            nodes[parent]["children"].append(nodes[part])

    for (hand, parent, centre, radius, mass, anchor) in HANDS:
        nodes[hand] = {
            "name": hand, "layer": layer, "position": sub(centre, centres[parent]),
            "components": [
                {"type": "Rigidbody", "mass": mass, "maxAngularVelocity": MAX_ANGULAR_SPEED},
                {"type": "SphereCollider", "radius": radius, "friction": 1.0},
                {"type": "ConfigurableJoint", "connectedBody": paths[parent], "anchor": sub(anchor, centre),
                 "xMotion": "Locked", "yMotion": "Locked", "zMotion": "Locked",
                 "angularXDrive": drive(100), "angularYZDrive": drive(100)},
                {"type": "MeshRenderer", "mesh": {"primitive": "sphere", "radius": radius + 0.01},
                 "materials": [{"color": SKIN}]},
                {"type": "HandContact", "Wob_Player": ".", "Left": hand.startswith("Left")},
            ],
        }
        nodes[parent]["children"].append(nodes[hand])

    controller = {"type": "WobController", "useControls": use_controls, "thisPlayerLayer": layer,
                  "COMP": "COMP", "SoundSource": ".",
                  "RightHand": paths["RightHand"], "LeftHand": paths["LeftHand"],
                  "GrabRight": paths["RightHand"], "GrabLeft": paths["LeftHand"],
                  "Impacts": ["sounds/impact1.wav", "sounds/impact2.wav", "sounds/impact3.wav"],
                  "Hits": ["sounds/hit1.wav", "sounds/hit2.wav"]}
    # A character without input hops every 0.2 s at this speed; the player's full jump
    # speed would carry it off the ground for good.
    if jump_force is not None:
        controller["jumpForce"] = jump_force
    for p in PARTS:
        controller[p[0]] = paths[p[0]]
    return {
        "name": name,
        "components": [controller, {"type": "AudioSource"}],
        "children": [{"name": "COMP", "position": [0, 1.0, 0]}, nodes["Root"]],
    }


def write(fileName, prefab):
    with open(os.path.join(ROOT, fileName), "w") as f:
        f.write("// Generated by scripts/make_ragdoll_prefabs.py; edit the script, not this file.\n")
        json.dump(prefab, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    os.makedirs(ROOT, exist_ok=True)
    write("ragdoll.json", build("Player_1", [0.86, 0.24, 0.20, 1], True, "Player"))
    # Characters without input each get a layer of their own, so an out-of-bounds volume
    # that watches one of them is not set off by another.
    write("ragdoll_npc.json", build("Player_2", [0.20, 0.55, 0.80, 1], False, "Npc", jump_force=5))
    write("ragdoll_npc2.json", build("Player_3", [0.25, 0.70, 0.35, 1], False, "Npc", jump_force=5))
    write("ragdoll_npc3.json", build("Player_4", [0.85, 0.70, 0.20, 1], False, "Npc", jump_force=5))
