#!/usr/bin/env python3
"""Writes the style challenge's contestant template (content/templates/fashion/contestant.json).

A child of primitives with every piece of its nineteen styles, all hidden: the wardrobe's hats,
tops and shoes (templates/wardrobe/Outfit.json with its shops emptied) beside head pieces, hair,
glasses, eyes, a tee and skirts of its own. VoteCharacter's lists take style n from entry n of
each; the lists cycle at different lengths, so no two styles are the same mix.
Run from the repository root; the output is committed.
"""
import json
objs=[]
def o(id,name,parent,pos=None,scale=None,rot=None,mesh=None,color=None,mat=None,active=None):
    e={"id":id,"name":name,"parent":parent}
    if active is not None: e["active"]=active
    t={}
    if pos: t["position"]=pos
    if rot: t["rotation"]={"euler":rot}
    if scale: t["scale"]=scale
    if t: e["transform"]=t
    if mesh:
        e["components"]=[{"type":"MeshRenderer","fields":{"mesh":mesh,"material": mat if mat else {"color":color}}}]
    objs.append(e)
SK="#ffe0cc"
# body
o("armL","ArmL","root",[-0.37,1.12,0],[0.15,0.27,0.15],[0,0,14],"Capsule",SK)
o("handL","HandL","root",[-0.45,0.84,0],[0.15,0.15,0.15],None,"Sphere",SK)
o("legL","LegL","root",[-0.13,0.36,0],[0.2,0.28,0.2],None,"Capsule",SK)
o("armR","ArmR","root",[0.37,1.12,0],[0.15,0.27,0.15],[0,0,-14],"Capsule",SK)
o("handR","HandR","root",[0.45,0.84,0],[0.15,0.15,0.15],None,"Sphere",SK)
o("legR","LegR","root",[0.13,0.36,0],[0.2,0.28,0.2],None,"Capsule",SK)
o("body","Body","root",[0,1.1,0],[0.54,0.36,0.46],None,"Capsule","#fff6fb")
o("shorts","Shorts","root",[0,0.74,0],[0.56,0.2,0.48],None,"Capsule","#b9a9ea")
o("head","Head","root",[0,1.85,0],[0.75,0.75,0.75],None,"Sphere",SK)
o("cheekL","CheekL","root",[-0.22,1.76,0.3],[0.12,0.07,0.04],None,"Sphere","#ffa8b8")
o("cheekR","CheekR","root",[0.22,1.76,0.3],[0.12,0.07,0.04],None,"Sphere","#ffa8b8")
o("mouth","Mouth","root",[0,1.71,0.355],[0.1,0.035,0.03],None,"Sphere","#e0708a")
# --- head pieces of our own (beside the wardrobe's hats)
o("headBow","headBow","root",active=False)
o("headBow_L","BowL","headBow",[-0.16,2.3,0.05],[0.26,0.18,0.12],[0,0,20],"Sphere","#ff7fab")
o("headBow_R","BowR","headBow",[0.16,2.3,0.05],[0.26,0.18,0.12],[0,0,-20],"Sphere","#ff7fab")
o("headBow_Knot","Knot","headBow",[0,2.29,0.08],[0.1,0.1,0.1],None,"Sphere","#ff5c93")
o("headFlowers","headFlowers","root",active=False)
for k,(x,z,c) in enumerate([(-0.3,0.1,"#ffd45c"),(-0.15,0.25,"#ff9ec7"),(0,0.3,"#ffffff"),(0.15,0.25,"#9fd8ff"),(0.3,0.1,"#c7b5f5")]):
    o(f"headFlowers_{k}",f"Flower{k}","headFlowers",[x,2.22,z],[0.14,0.14,0.1],None,"Sphere",c)
o("headFlowers_Ring","Ring","headFlowers",[0,2.2,0],[0.74,0.5,0.74],None,"Torus","#8fd3a0")
o("headCat","headCat","root",active=False)
o("headCat_EarL","EarL","headCat",[-0.24,2.28,0],[0.2,0.26,0.12],[0,0,18],"Cone","#ffb3d1")
o("headCat_EarR","EarR","headCat",[0.24,2.28,0],[0.2,0.26,0.12],[0,0,-18],"Cone","#ffb3d1")
o("headCat_Band","Band","headCat",[0,2.0,0],[0.82,0.82,0.82],[90,0,0],"Torus","#ffb3d1")
o("headTiara","headTiara","root",active=False)
o("headTiara_Band","Band","headTiara",[0,2.16,0.02],[0.7,0.4,0.7],None,"Torus","#e6e6f5")
o("headTiara_Star","Star","headTiara",[0,2.32,0.3],[0.22,0.22,0.22],[-10,0,0],"Star","#8fd3ff")
o("headTiara_GemL","GemL","headTiara",[-0.2,2.25,0.25],[0.08,0.08,0.06],None,"Sphere","#ff9ec7")
o("headTiara_GemR","GemR","headTiara",[0.2,2.25,0.25],[0.08,0.08,0.06],None,"Sphere","#ff9ec7")
# --- hair styles, each in its own colour
o("hairBob","hairBob","root",active=False)
o("hairBob_Top","Top","hairBob",[0,1.98,-0.08],[0.86,0.7,0.86],None,"Sphere",None,"Materials/hair_cocoa")
o("hairBob_Fringe","Fringe","hairBob",[0,2.12,0.2],[0.6,0.2,0.3],None,"Sphere",None,"Materials/hair_cocoa")
o("hairPigtails","hairPigtails","root",active=False)
o("hairPigtails_Top","Top","hairPigtails",[0,2.0,-0.1],[0.84,0.66,0.84],None,"Sphere",None,"Materials/hair_honey")
o("hairPigtails_L","TailL","hairPigtails",[-0.45,1.8,-0.08],[0.26,0.36,0.26],None,"Sphere",None,"Materials/hair_honey")
o("hairPigtails_R","TailR","hairPigtails",[0.45,1.8,-0.08],[0.26,0.36,0.26],None,"Sphere",None,"Materials/hair_honey")
o("hairLong","hairLong","root",active=False)
o("hairLong_Top","Top","hairLong",[0,2.0,-0.1],[0.86,0.68,0.86],None,"Sphere",None,"Materials/hair_berry")
o("hairLong_Back","Back","hairLong",[0,1.5,-0.28],[0.74,0.5,0.3],None,"Capsule",None,"Materials/hair_berry")
o("hairBuns","hairBuns","root",active=False)
o("hairBuns_Top","Top","hairBuns",[0,2.0,-0.1],[0.84,0.64,0.84],None,"Sphere",None,"Materials/hair_lilac")
o("hairBuns_L","BunL","hairBuns",[-0.3,2.3,-0.05],[0.26,0.26,0.26],None,"Sphere",None,"Materials/hair_lilac")
o("hairBuns_R","BunR","hairBuns",[0.3,2.3,-0.05],[0.26,0.26,0.26],None,"Sphere",None,"Materials/hair_lilac")
o("hairPony","hairPony","root",active=False)
o("hairPony_Top","Top","hairPony",[0,2.0,-0.1],[0.84,0.66,0.84],None,"Sphere",None,"Materials/hair_sunset")
o("hairPony_Tail","Tail","hairPony",[0,1.85,-0.45],[0.24,0.44,0.24],[-25,0,0],"Capsule",None,"Materials/hair_sunset")
o("hairCurls","hairCurls","root",active=False)
for k,(x,y,z) in enumerate([(-0.3,2.05,-0.05),(0.3,2.05,-0.05),(0,2.2,-0.05),(-0.18,2.2,0.12),(0.18,2.2,0.12),(0,2.0,-0.3),(-0.36,1.8,-0.1),(0.36,1.8,-0.1)]):
    o(f"hairCurls_{k}",f"Curl{k}","hairCurls",[x,y,z],[0.36,0.36,0.36],None,"Sphere",None,"Materials/hair_mint")
# --- glasses
o("glassNone","glassNone","root",active=False)
def specs(id,shape,color,rot=None,sc=0.17):
    o(id,id,"root",active=False)
    o(id+"_L","LensL",id,[-0.14,1.88,0.37],[sc,sc,0.04 if shape!="Torus" else 0.6],rot,shape,color)
    o(id+"_R","LensR",id,[0.14,1.88,0.37],[sc,sc,0.04 if shape!="Torus" else 0.6],rot,shape,color)
    o(id+"_Bridge","Bridge",id,[0,1.9,0.39],[0.08,0.02,0.02],None,"Box",color)
specs("glassRound","Torus","#6b5b95",[90,0,0],0.2)
specs("glassHeart","Sphere","#ff7fab",None,0.17)
specs("glassStar","Star","#ffd45c",None,0.24)
specs("glassShades","Capsule","#5a4a7a",[0,0,90],0.16)
# --- eyes
def eyepair(id,pieces):
    o(id,id,"root",active=False)
    for k,(nm,pos,sc,c) in enumerate(pieces):
        o(f"{id}_{k}",nm,id,pos,sc,None,"Sphere",c)
D="#3b2b3f"
eyepair("eyesRound",[("EyeL",[-0.14,1.88,0.33],[0.1,0.14,0.06],D),("EyeR",[0.14,1.88,0.33],[0.1,0.14,0.06],D),("ShineL",[-0.115,1.91,0.355],[0.035,0.035,0.02],"#ffffff"),("ShineR",[0.165,1.91,0.355],[0.035,0.035,0.02],"#ffffff")])
eyepair("eyesHappy",[("EyeL",[-0.14,1.88,0.345],[0.13,0.035,0.04],D),("EyeR",[0.14,1.88,0.345],[0.13,0.035,0.04],D)])
eyepair("eyesSparkle",[("EyeL",[-0.14,1.88,0.33],[0.14,0.17,0.06],"#5b3f8f"),("EyeR",[0.14,1.88,0.33],[0.14,0.17,0.06],"#5b3f8f"),("ShineL",[-0.11,1.92,0.36],[0.05,0.05,0.02],"#ffffff"),("ShineR",[0.17,1.92,0.36],[0.05,0.05,0.02],"#ffffff"),("DotL",[-0.16,1.85,0.36],[0.025,0.025,0.02],"#ffffff"),("DotR",[0.12,1.85,0.36],[0.025,0.025,0.02],"#ffffff")])
eyepair("eyesLashes",[("EyeL",[-0.14,1.88,0.33],[0.1,0.13,0.06],"#2f6f8f"),("EyeR",[0.14,1.88,0.33],[0.1,0.13,0.06],"#2f6f8f"),("LashL",[-0.16,1.96,0.34],[0.12,0.025,0.03],D),("LashR",[0.16,1.96,0.34],[0.12,0.025,0.03],D)])
# --- a plain tee beside the wardrobe's tops
o("topTee","topTee","root",active=False)
o("topTee_Shirt","Shirt","topTee",[0,1.12,0],[0.64,0.38,0.54],None,"Capsule","#ffb3d1")
o("topTee_Heart","Heart","topTee",[0,1.2,0.27],[0.14,0.12,0.05],None,"Sphere","#ffffff")
o("topTee_SleeveL","SleeveL","topTee",[-0.33,1.34,0],[0.24,0.24,0.24],None,"Sphere","#ffb3d1")
o("topTee_SleeveR","SleeveR","topTee",[0.33,1.34,0],[0.24,0.24,0.24],None,"Sphere","#ffb3d1")
# --- skirts
def skirt(id,color,trim):
    o(id,id,"root",active=False)
    o(id+"_Bell","Bell",id,[0,0.7,0],[0.9,0.42,0.9],None,"Bell",color)
    o(id+"_Trim","Trim",id,[0,0.5,0],[0.9,0.4,0.9],None,"Torus",trim)
skirt("skirtTutu","#ffb8d9","#ffffff")
skirt("skirtSky","#9fd8ff","#ffffff")
skirt("skirtMint","#a8e6d0","#ffd45c")
skirt("skirtLilac","#c7b5f5","#ff9ec7")
skirt("skirtSun","#fff0a8","#ff9f8a")
# lists
heads=["outfit/hatNone","outfit/hatCap","headBow","outfit/hatBeanie","headFlowers","outfit/hatSun","headCat","outfit/hatWizard","headTiara","outfit/hatBunny","outfit/hatCrown"]
hairs=["hairBob","hairPigtails","hairLong","hairBuns","hairPony","hairCurls"]
glass=["glassNone","glassRound","glassNone","glassHeart","glassStar","glassNone","glassShades"]
eyes=["eyesRound","eyesHappy","eyesSparkle","eyesLashes"]
dress=["outfit/topStripes","topTee","outfit/topStar","outfit/topHoodie","outfit/topRaincoat","outfit/topDress","outfit/topGown"]
skirts=["skirtTutu","skirtSky","skirtMint","skirtLilac","skirtSun"]
shoes=["outfit/shoesSneakers","outfit/shoesBallet","outfit/shoesBoots","outfit/shoesStar","outfit/shoesBunny","outfit/shoesGold"]
L=lambda xs:[{"ref":xs[i%len(xs)]} for i in range(19)]
styles=set()
for i in range(19): styles.add((i%11,i%6,i%7,i%4,i%7,i%5,i%6))
assert len(styles)==19
root={"id":"root","name":"Contestant","components":[{"type":"VoteCharacter","fields":{"RateNumer":[50]*19,"Head":L(heads),"Hairs":L(hairs),"Glass":L(glass),"eyes":L(eyes),"dress":L(dress),"skirt":L(skirts),"shoes":L(shoes)}}]}
outfit={"id":"outfit","template":"templates/wardrobe/Outfit.json","parent":"root","overrides":{"Hats":{"ItemsShop":{"items":[]}},"Tops":{"ItemsShop":{"items":[]}},"Shoes":{"ItemsShop":{"items":[]}}}}
def line(e): return "  "+json.dumps(e,separators=(", ",": "))
out=["// A contestant of the style challenge: a child of primitives (feet at y = 0, facing +z) and a",
"// wardrobe of pieces, all hidden until VoteCharacter dresses a style. Its nineteen styles take one",
"// piece of each list by the style's number: the wardrobe's hats, tops and shoes (its shops emptied,",
"// so they show only what the contestant wears) beside head pieces, hair, glasses, eyes and skirts",
"// of its own, every style a different mix. Place it with a name, the skin (Head, Arm, Hand and Leg",
"// colours) and the crowd's RateNumer table; a contestant without skirts gets \"skirt\": [].",
'{"objects": [', line(root)+","]
body=[]
sect={"armL":"  // the body","headBow":"  // head pieces beside the wardrobe's hats","hairBob":"  // hair, each style in its own colour","glassNone":"  // glasses (glassNone: none)","eyesRound":"  // eyes","topTee":"  // a plain tee beside the wardrobe's tops","skirtTutu":"  // skirts"}
for e in objs:
    if e["id"] in sect: out.append(sect[e["id"]])
    out.append(line(e)+",")
out.append("  // the wardrobe's hats, tops and shoes")
out.append(line(outfit))
out.append("]}")
open("content/templates/fashion/contestant.json","w").write("\n".join(out)+"\n")
