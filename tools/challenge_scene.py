#!/usr/bin/env python3
"""Writes the style challenge's scene (content/scenes/challenge.json).

The stage with its two stands, the five contestants (templates/fashion/contestant.json, each with
a skin and the crowd's vote for each style; Hochi without skirts), the ChalangeManager with the
LevelManager and CoinsManager it pays through, and the interface laid out at 1280x720: Home, the
level and coins, the duel badge and its row of marks (templates/fashion/duel_marker.json), the
versus badge, the counts, the two Vote buttons, the reward and exit panels.
Run from the repository root; the output is committed.
"""
import json, random
def line(e): return "  "+json.dumps(e,separators=(", ",": "))
def rt(amin,amax,pivot,pos,size): return {"type":"RectTransform","fields":{"anchorMin":amin,"anchorMax":amax,"pivot":pivot,"anchoredPosition":pos,"sizeDelta":size}}
def img(color,sprite=None,ray=False,aspect=False):
    f={"color":color,"raycastTarget":ray}
    if sprite: f["sprite"]=sprite
    if aspect: f["preserveAspect"]=True
    return {"type":"Image","fields":f}
def txt(t,size,color,align="MiddleCenter"): return {"type":"Text","fields":{"text":t,"fontSize":size,"color":color,"alignment":align,"raycastTarget":False,"bold":True}}
FULL=rt([0,0],[1,1],[0.5,0.5],[0,0],[0,0])
out=[]; C=lambda s: out.append("  // "+s); A=lambda e: out.append(line(e)+",")
out.append('{"objects": [')
C("The style challenge: two contestants on two stands, five duels. The player votes for the side the")
C("crowd will like best; the counts come up, a tick or a cross fills the duel's dot in the top row,")
C("and after the fifth duel the reward panel pays XP (twice with a video).")
C("--- the stage (the camera looks back at the stands: the right-hand stand is on the screen's right)")
A({"id":"camera","name":"Main Camera","tag":"MainCamera","transform":{"position":[0,2.0,8.6],"rotation":{"euler":[7,180,0]}},"components":[{"type":"Camera","fields":{"fieldOfView":38,"clearColor":"#ffd9ec"}}]})
A({"id":"light","name":"Spotlight","transform":{"rotation":{"euler":[38,160,0]}},"components":[{"type":"Light","fields":{"color":"#fff6f0","intensity":1.05,"ambientColor":"#f4e2ff"}}]})
A({"id":"backdrop","name":"Backdrop","transform":{"position":[0,3,-3],"scale":[18,10,1]},"components":[{"type":"MeshRenderer","fields":{"mesh":"Quad","material":"Materials/dance_backdrop","castShadows":False}}]})
A({"id":"floor","name":"Floor","transform":{"position":[0,-0.02,0]},"components":[{"type":"MeshRenderer","fields":{"mesh":"Plane","material":{"color":"#c9b6ff"},"castShadows":False}}]})
for side,x,col,ring in (("Right",-1.75,"#9fd8ff","#ffffff"),("Left",1.75,"#d9c8ff","#ffffff")):
    sid=side.lower()
    A({"id":sid+"Stand","name":side+"Stand","transform":{"position":[x,0.22,0],"scale":[1.7,0.22,1.7]},"components":[{"type":"MeshRenderer","fields":{"mesh":"Cylinder","material":{"color":col}}}]})
    A({"id":sid+"Rim","name":side+"Rim","parent":None,"transform":{"position":[x,0.44,0],"scale":[1.72,0.6,1.72]},"components":[{"type":"MeshRenderer","fields":{"mesh":"Torus","material":{"color":ring},"castShadows":False}}]})
    A({"id":sid+"Tr","name":side+"Spot","transform":{"position":[x,0.44,0],"rotation":{"euler":[0,0,0]}}})
A({"id":"lampL","name":"Lamp","transform":{"position":[-4.2,1.2,-1.2],"scale":[0.5,0.5,0.5]},"components":[{"type":"MeshRenderer","fields":{"mesh":"Sphere","material":{"color":"#fff6a8"}}}]})
A({"id":"lampR","name":"Lamp","transform":{"position":[4.2,1.2,-1.2],"scale":[0.5,0.5,0.5]},"components":[{"type":"MeshRenderer","fields":{"mesh":"Sphere","material":{"color":"#fff6a8"}}}]})
C("--- the contestants: one template, each with a skin and the crowd's vote for each of the 19 styles.")
C("Hochi wears no skirts. The counts tie in places (Riko and Emika in style 4, Naoko and Eri in 9).")
rng=random.Random(7)
skins={"riko":"#ffe0cc","naoko":"#f6cfae","hochi":"#e8b48f","eri":"#fff0e6","emika":"#d9a07a"}
names={"riko":"Riko","naoko":"Naoko","hochi":"Hochi","eri":"Eri","emika":"Emika"}
votes={}
for k in skins: votes[k]=[rng.randrange(12,99) for _ in range(19)]
votes["emika"][4]=votes["riko"][4]
votes["eri"][9]=votes["naoko"][9]
for k in skins:
    ov={"":{"VoteCharacter":{"RateNumer":votes[k]}}}
    if k=="hochi": ov[""]["VoteCharacter"]["skirt"]=[]
    for part in ("Head","ArmL","ArmR","HandL","HandR","LegL","LegR"):
        ov[part]={"MeshRenderer":{"material":{"color":skins[k]}}}
    A({"id":k,"template":"templates/fashion/contestant.json","name":names[k],"overrides":ov})
C("--- the challenge")
mgr={"riko":{"ref":"riko"},"naoko":{"ref":"naoko"},"hochi":{"ref":"hochi"},"eri":{"ref":"eri"},"emika":{"ref":"emika"},
 "rewardPanel":{"ref":"rewardPanel"},"exitPanel":{"ref":"exitPanel"},"textReward":{"ref":"rewardXp"},"Botton2x":{"ref":"double"},"VS":{"ref":"vs"},
 "RateWin":{"ref":"duelNumber"},"RateButtons":[{"ref":"voteRight","component":"Button"},{"ref":"voteLeft","component":"Button"}],
 "Ratetrue":[{"ref":f"duel{i}/right"} for i in range(5)],"RateFalse":[{"ref":f"duel{i}/wrong"} for i in range(5)],
 "ResultRight":{"ref":"resultRight"},"ResultRightText":{"ref":"resultRightText"},"ResultLeft":{"ref":"resultLeft"},"ResultLeftText":{"ref":"resultLeftText"},
 "rightTr":{"ref":"rightTr"},"leftTr":{"ref":"leftTr"},"coinsText":{"ref":"coinsText"}}
A({"id":"challenge","name":"Challenge","components":[{"type":"ChalangeManager","fields":mgr},
 {"type":"LevelManager","fields":{"slidelevel":{"ref":"xpBar"},"levelText":{"ref":"levelText"},"levelText2":{"ref":"popup/levelText2"},"LevelPopUp":{"ref":"popup"},"coins":{"ref":"popup/popupCoins"},"imageLevel":[{"ref":"popup/slot0"},{"ref":"popup/slot1"},{"ref":"popup/slot2"}],"levelObjectUnlocked":[{"image":["Sprites/star","Sprites/coins","Sprites/bow"]},{"image":["Sprites/hat","Sprites/bow","Sprites/shoes"]},{"image":["Sprites/dress","Sprites/crown","Sprites/unicorn"]},{"image":["Sprites/Bears","Sprites/hat","Sprites/crown"]}]}},
 {"type":"CoinsManager","fields":{"canvas":{"ref":"fly"},"CoinPosition":[1,1,1],"coinUIText":None,"maxCoins":20,"minAnimDuration":0.5,"maxAnimDuration":1.0,"easeType":"OutQuad","spread":120,"targetPositionStar":{"ref":"levelStar"},"targetPositioncoins":{"ref":"coinIcon"},"animatedCoinPrefab":{"template":"templates/ui/FlyingCoin.json"},"animatedstarPrefab":{"template":"templates/ui/FlyingStar.json"}}}]})
C("--- the interface")
A({"id":"canvas","name":"Canvas","components":[{"type":"RectTransform"},{"type":"Canvas","fields":{"screenMatchMode":"Expand","referenceResolution":[1280,720],"matchWidthOrHeight":0.5}}]})
A({"id":"travel","name":"Travel","parent":"canvas","components":[FULL,{"type":"LevelLoader","fields":{"loadingScreen":{"ref":"loading"},"slider":{"ref":"loading/progress"}}}]})
A({"id":"home","template":"templates/ui/BigButton.json","name":"Home","parent":"canvas","overrides":{"":{"RectTransform":{"anchorMin":[0,1],"anchorMax":[0,1],"pivot":[0,1],"anchoredPosition":[14,-12],"sizeDelta":[170,72]},"Image":{"color":"#9fd8ff"},"Button":{"onClick":[{"target":"travel","call":"LevelLoader.LoadLevel","args":[1]}]}},"Icon":{"active":True,"RectTransform":{"anchoredPosition":[36,4],"sizeDelta":[48,48]},"Image":{"sprite":"Sprites/house"}},"Label":{"Text":{"text":"Home","fontSize":32},"RectTransform":{"anchoredPosition":[28,4],"sizeDelta":[-76,0]}}}})
C("Top right: coins; beside Home: the level star with its XP bar.")
A({"id":"coinBox","name":"CoinBox","parent":"canvas","components":[rt([1,1],[1,1],[1,1],[-14,-12],[190,64]),img("#ffffff","Sprites/pill")]})
A({"id":"coinIcon","name":"Coin","parent":"coinBox","components":[rt([0,0.5],[0,0.5],[0,0.5],[6,0],[56,56]),img("#ffffff","Sprites/hub_coin",aspect=True)]})
A({"id":"coinsText","name":"CoinsText","parent":"coinBox","components":[rt([0,0],[1,1],[0.5,0.5],[30,0],[-68,0]),txt("0",34,"#c98a1c")]})
A({"id":"levelBadge","name":"LevelBadge","parent":"canvas","components":[rt([0,1],[0,1],[0,1],[198,-12],[190,44]),img("#ffffffd8","Sprites/pill")]})
A({"id":"levelStar","name":"Star","parent":"levelBadge","components":[rt([0,0.5],[0,0.5],[0,0.5],[2,0],[50,50]),img("#ffffff","Sprites/hub_star",aspect=True)]})
A({"id":"levelText","name":"LevelText","parent":"levelStar","components":[FULL,txt("1",22,"#a0641c")]})
A({"id":"xpBar","name":"XpBar","parent":"levelBadge","components":[rt([0,0.5],[1,0.5],[0,0.5],[60,0],[-72,18]),img("#f1e6f7"),{"type":"Slider","fields":{"interactable":False,"minValue":0,"maxValue":100,"fillRect":{"ref":"xpFill"}}}]})
A({"id":"xpFill","name":"Fill","parent":"xpBar","components":[rt([0,0],[0,1],[0,0.5],[0,0],[0,0]),img("#ff9ec7")]})
C("Top middle: which duel this is, and a dot per duel that its tick or cross fills.")
A({"id":"duelBadge","name":"DuelBadge","parent":"canvas","components":[rt([0.5,1],[0.5,1],[0.5,1],[0,-10],[230,64]),img("#ffffff","Sprites/pill")]})
A({"id":"duelWord","name":"Word","parent":"duelBadge","components":[rt([0,0],[1,1],[0.5,0.5],[-30,2],[-80,0]),txt("Duel",34,"#9a6fc0")]})
A({"id":"duelCircle","name":"Number","parent":"duelBadge","components":[rt([1,0.5],[1,0.5],[1,0.5],[-8,0],[54,54]),img("#ff9ec7","Sprites/circle")]})
A({"id":"duelNumber","name":"Text","parent":"duelCircle","components":[FULL,txt("1",32,"#ffffff")]})
A({"id":"marks","name":"Marks","parent":"canvas","components":[rt([0.5,1],[0.5,1],[0.5,1],[0,-82],[330,60])]})
for i in range(5):
    A({"id":f"duel{i}","template":"templates/fashion/duel_marker.json","name":f"Duel{i+1}","parent":"marks","overrides":{"":{"RectTransform":{"anchoredPosition":[-132+66*i,-30]}}}})
C("The versus badge between the stands while a vote is open, and each side's count once revealed.")
A({"id":"vs","name":"VS","parent":"canvas","components":[rt([0.5,0.5],[0.5,0.5],[0.5,0.5],[0,30],[130,130]),img("#ff7fab","Sprites/circle")]})
A({"id":"vsText","name":"Text","parent":"vs","components":[FULL,txt("VS",54,"#ffffff")]})
for side,x in (("Right",215),("Left",-215)):
    s=side.lower()
    A({"id":"result"+side,"name":"Result"+side,"parent":"canvas","active":False,"components":[rt([0.5,0.5],[0.5,0.5],[0.5,0.5],[x,-186],[180,70]),img("#ffffff","Sprites/pill")]})
    A({"id":"result"+side+"Heart","name":"Heart","parent":"result"+side,"components":[rt([0,0.5],[0,0.5],[0,0.5],[10,0],[52,52]),img("#ffffff","Sprites/heart",aspect=True)]})
    A({"id":"result"+side+"Text","name":"Votes","parent":"result"+side,"components":[rt([0,0],[1,1],[0.5,0.5],[28,2],[-76,0]),txt("0",40,"#ff5c93")]})
C("The vote buttons under the stands: a heart and a word, big for small fingers.")
for side,x,col in (("Right",215,"#9fd8ff"),("Left",-215,"#c7b5f5")):
    A({"id":"vote"+side,"template":"templates/ui/BigButton.json","name":"Vote"+side,"parent":"canvas","overrides":{"":{"RectTransform":{"anchorMin":[0.5,0],"anchorMax":[0.5,0],"pivot":[0.5,0],"anchoredPosition":[x,18],"sizeDelta":[250,100]},"Image":{"color":col},"Button":{"onClick":[{"target":"challenge","call":"ChalangeManager.Vote"+side}]}},"Icon":{"active":True,"RectTransform":{"anchoredPosition":[52,4],"sizeDelta":[68,68]},"Image":{"sprite":"Sprites/heart"}},"Label":{"Text":{"text":"Vote","fontSize":42},"RectTransform":{"anchoredPosition":[40,4],"sizeDelta":[-104,0]}}}})
C("The reward: claim, or twice as much with a video; then the way home.")
A({"id":"rewardPanel","name":"Reward","parent":"canvas","active":False,"components":[FULL,img("#5a4a7a59",ray=True)]})
A({"id":"rewardCard","name":"Card","parent":"rewardPanel","components":[rt([0.5,0.5],[0.5,0.5],[0.5,0.5],[0,0],[520,380]),img("#ffffff","Sprites/panel",ray=True)]})
A({"id":"rewardTitle","name":"Title","parent":"rewardCard","components":[rt([0.5,1],[0.5,1],[0.5,1],[0,-26],[460,60]),txt("Well judged!",48,"#ff5c93")]})
A({"id":"rewardStar","name":"Star","parent":"rewardCard","components":[rt([0.5,0.5],[0.5,0.5],[0.5,0.5],[-90,30],[84,84]),img("#ffffff","Sprites/hub_star",aspect=True)]})
A({"id":"rewardXp","name":"Xp","parent":"rewardCard","components":[rt([0.5,0.5],[0.5,0.5],[0,0.5],[-36,30],[110,70]),txt("10",54,"#a0641c","MiddleLeft")]})
A({"id":"rewardXpWord","name":"XpWord","parent":"rewardCard","components":[rt([0.5,0.5],[0.5,0.5],[0,0.5],[76,26],[80,50]),txt("XP",34,"#c98a1c","MiddleLeft")]})
A({"id":"rewardSpeaker","template":"templates/ui/speaker_button.json","name":"Speaker","parent":"rewardCard","overrides":{"":{"RectTransform":{"anchorMin":[0.5,0.5],"anchorMax":[0.5,0.5],"anchoredPosition":[-196,30]},"ReadAloud":{"text":{"ref":"rewardTitle"},"more":[{"ref":"rewardXp"},{"ref":"rewardXpWord"}]}}}})
A({"id":"claim","template":"templates/ui/BigButton.json","name":"Claim","parent":"rewardCard","overrides":{"":{"RectTransform":{"anchorMin":[0.5,0],"anchorMax":[0.5,0],"pivot":[0.5,0],"anchoredPosition":[-118,28],"sizeDelta":[216,84]},"Image":{"color":"#8fd3c7"},"Button":{"onClick":[{"target":"challenge","call":"ChalangeManager.claimReward"}]}},"Icon":{"active":True,"RectTransform":{"anchoredPosition":[40,4],"sizeDelta":[52,52]},"Image":{"sprite":"Sprites/hub_star"}},"Label":{"Text":{"text":"Claim","fontSize":36},"RectTransform":{"anchoredPosition":[30,4],"sizeDelta":[-80,0]}}}})
A({"id":"double","template":"templates/ui/BigButton.json","name":"Double","parent":"rewardCard","overrides":{"":{"RectTransform":{"anchorMin":[0.5,0],"anchorMax":[0.5,0],"pivot":[0.5,0],"anchoredPosition":[118,28],"sizeDelta":[216,84]},"Image":{"color":"#b9a9ea"},"Button":{"onClick":[{"target":"challenge","call":"ChalangeManager.DoubleReward"}]}},"Icon":{"active":True,"RectTransform":{"anchoredPosition":[44,4],"sizeDelta":[58,58]},"Image":{"sprite":"Sprites/video_coins"}},"Label":{"Text":{"text":"x2","fontSize":38},"RectTransform":{"anchoredPosition":[34,4],"sizeDelta":[-84,0]}}}})
A({"id":"exitPanel","name":"Done","parent":"canvas","active":False,"components":[FULL,img("#5a4a7a59",ray=True)]})
A({"id":"exitCard","name":"Card","parent":"exitPanel","components":[rt([0.5,0.5],[0.5,0.5],[0.5,0.5],[0,0],[460,260]),img("#ffffff","Sprites/panel",ray=True)]})
A({"id":"exitTitle","name":"Title","parent":"exitCard","components":[rt([0.5,1],[0.5,1],[0.5,1],[0,-26],[400,60]),txt("See you soon!",44,"#9a6fc0")]})
A({"id":"toHome","template":"templates/ui/BigButton.json","name":"Home","parent":"exitCard","overrides":{"":{"RectTransform":{"anchorMin":[0.5,0],"anchorMax":[0.5,0],"pivot":[0.5,0],"anchoredPosition":[0,30],"sizeDelta":[290,90]},"Image":{"color":"#9fd8ff"},"Button":{"onClick":[{"target":"travel","call":"LevelLoader.LoadLevel","args":[1]}]}},"Icon":{"active":True,"RectTransform":{"anchoredPosition":[46,4],"sizeDelta":[56,56]},"Image":{"sprite":"Sprites/house"}},"Label":{"Text":{"text":"Back home","fontSize":36},"RectTransform":{"anchoredPosition":[36,4],"sizeDelta":[-90,0]}}}})
A({"id":"popup","template":"templates/dance/level_popup.json","name":"LevelPopUp","parent":"canvas","active":False})
A({"id":"fly","name":"FlyLayer","parent":"canvas","components":[FULL]})
out.append(line({"id":"loading","template":"templates/ui/loading_screen.json","parent":"canvas","name":"LoadingScreen"}))
out.append("]}")
open("content/scenes/challenge.json","w").write("\n".join(out)+"\n")
