"""The launch scene and the level flow shared by every level: managers,
cameras and the heads-up interface (money counter, level label, gauge,
settings and sound buttons, start, game-over, finish, final and loading
panels)."""
from common import comp, obj, rect, image, label, button, click, write

W, H = 1080, 1920
PANEL = [0.08, 0.09, 0.12, 0.82]
SHADE = [0.0, 0.0, 0.0, 0.55]
GOLD = "#ffc93c"
GREEN = "#3cb85c"
BLUE = "#3a7bd5"
GREY = "#5b6270"


def hud_prefab():
    """The level interface. Ids inside it are reached from scenes as hud/ID."""
    coin = image("coinIcon", 770, 1835, 72, 72, GOLD, round_=True, raycast=False,
                 extra=[comp("Animator")])
    money = label("ScoreText", 925, 1835, 250, 80, "0", size=64, align=1, name="ScoreText")
    level_caption = label("levelCaption", 540, 1860, 300, 50, "LEVEL", size=36, color="#dfe6f0")
    level_number = label("LvlTxt", 540, 1805, 300, 70, "1", size=64)
    settings = button("settingsButton", 90, 1835, 120, 100, GREY, "MENU", [],
                      size=32)
    # The settings button calls GameManager.settingShow; the binding is set by the scene (it names the manager).
    sound_on = button("soundOn", 0, 60, 300, 90, GREEN, "SOUND ON", [], size=36)
    sound_off = button("soundOff", 0, -60, 300, 90, GREY, "SOUND OFF", [], size=36)
    settings_panel = image("settingsPanel", 230, 1600, 340, 300, PANEL, children=[sound_on, sound_off], active=False)
    gauge_caption = label("gaugeCaption", 540, 190, 600, 50, "THROTTLE", size=34, color="#dfe6f0")
    gauge = rect("gauge", 540, 130, 700, 46, [comp("Slider", value=0.0, fillColor=[0.3, 0.85, 0.35, 1])])
    speed = label("speedText", 540, 260, 400, 70, "0", size=56, color="#ffffff")

    home = image("homePanel", 540, 760, 900, 420, [0.08, 0.09, 0.12, 0.55], extra=[comp("IgnoreGameUI")], children=[
        label("homeTitle", 0, 90, 860, 110, "HOLD TO DRIVE", size=84, color=GOLD),
        label("homeHint", 0, -40, 860, 80, "lift your finger to brake", size=48),
        label("homeTap", 0, -140, 860, 70, "tap to start", size=44, color="#b8c4d6"),
    ])
    game_over = image("gameOverPanel", 540, 960, W, H, SHADE, active=False, children=[
        label("gameOverTitle", 0, 200, 900, 140, "CRASHED", size=120, color="#ff5a4f"),
        label("gameOverHint", 0, 40, 900, 80, "tap anywhere to try again", size=52),
    ])
    finish = image("finishPanel", 540, 960, W, H, SHADE, active=False,
                   extra=[comp("CoinsManagerFinish", CoinPrefab2="prefab:reward_coin")], children=[
        label("finishTitle", 0, 560, 900, 130, "LEVEL COMPLETE", size=96, color=GOLD),
        label("finishLevel", 0, 440, 900, 80, "Level 1", size=60),
        label("finishScoreCaption", -200, 300, 400, 60, "SCORE", size=44, color="#b8c4d6"),
        label("finishScore", -200, 230, 400, 90, "0", size=80),
        label("finish3xCaption", 200, 300, 400, 60, "TRIPLE", size=44, color="#b8c4d6"),
        label("finish3x", 200, 230, 400, 90, "0", size=80, color=GOLD),
        label("finishTotalCaption", 0, 100, 600, 60, "TOTAL REWARDS", size=44, color="#b8c4d6"),
        label("finishTotal", 0, 30, 600, 90, "0", size=80),
        button("nextButton", -220, -200, 380, 150, BLUE, "NEXT", [], size=60),
        button("rewardButton", 220, -200, 380, 150, GREEN, "x3 REWARD", [], size=56),
    ])
    final = image("finalPanel", 540, 960, W, H, SHADE, active=False, children=[
        label("finalTitle", 0, 200, 960, 140, "ALL LEVELS DONE", size=100, color=GOLD),
        label("finalHint", 0, 40, 900, 80, "tap to play this level again", size=52),
    ])
    loading = image("loadingPanel", 540, 960, W, H, [0.05, 0.06, 0.08, 0.95], active=False, children=[
        label("loadingText", 0, 0, 900, 120, "LOADING...", size=90),
    ])
    offer = button("powerOffer", 960, 1600, 200, 90, "#9b59b6", "+POWER", [], size=34, active=False)
    root = obj("hud", [comp("Canvas", sortOrder=0)], [
        money, coin, level_caption, level_number, settings, settings_panel, gauge_caption, gauge, speed, home,
        offer, game_over, finish, final, loading])
    write("prefabs", "hud", {"objects": [root]})
    write("prefabs", "reward_coin", {"objects": [
        image("coin", 0, 380, 160, 160, GOLD, round_=True, raycast=False, extra=[comp("Animator")])]})


def level_managers(scene_hud="hud", extra_fields=None, include_player=True):
    """The managers of a level scene, wired to the hud instance `scene_hud`."""
    h = scene_hud + "/"
    gm_fields = {
        "HomeUI": h + "homePanel", "gameOverUI": h + "gameOverPanel", "finishUI": h + "finishPanel",
        "finalUI": h + "finalPanel", "TotalTxt": h + "finishTotal", "ScoreTxt": h + "finishScore",
        "LevelTxt": h + "finishLevel", "Multiply3xTxt": h + "finish3x", "LvlTxt": h + "LvlTxt",
        "Slider": h + "gauge", "soundONBTN": h + "soundOn", "soundOFFBTN": h + "soundOff",
        "allBTN": h + "settingsPanel", "GetPower2000": h + "powerOffer", "backSong": "music",
        "gameOverReasonTxt": h + "gameOverTitle",
    }
    gm_fields.update(extra_fields or {})
    objs = [
        obj("gameManager", [comp("GameManager", **gm_fields)]),
        obj("scoreManager", [comp("ScoreManager", scoreText=h + "ScoreText", ScoreImgAnim=h + "coinIcon")]),
        obj("soundManager", [comp("AudioSource"), comp("SoundManager", **{
            "audio%d" % i: "audio%d" % i for i in range(1, 9)})]),
        obj("loadScene", [comp("LoadScene")]),
        obj("levelSpawner", [comp("LevelSpawner", Loading=h + "loadingPanel", coinsManagerFinish=h + "finishPanel")]),
        obj("music", []),
    ]
    return objs


def hud_instance(id_="hud", home_title=None, home_hint=None):
    extra = {}
    if home_title:
        extra["homeTitle"] = {"components": {"Text": {"text": home_title}}}
    if home_hint:
        extra["homeHint"] = {"components": {"Text": {"text": home_hint}}}
    return obj(id_, prefab="hud", overrides={**extra,
        "settingsButton": {"components": {"Button": {"onClick": [click("gameManager", "GameManager", "settingShow")]}}},
        "nextButton": {"components": {"Button": {"onClick": [click("levelSpawner", "LevelSpawner", "NextLevel")]}}},
        "rewardButton": {"components": {"Button": {"onClick": [click("levelSpawner", "LevelSpawner", "RewardNextLevel")]}}},
        "powerOffer": {"components": {"Button": {"onClick": [click("gameManager", "GameManager", "addPower")]}}},
    })


def cameras(follow=None, offset=(0, 9, -13), look=(0, 1, 6), end_offset=(7, 6, 9)):
    f = {"follow": follow, "lookAt": follow} if follow else {}
    return [
        obj("mainCamera", [comp("Camera", fieldOfView=60)], position=[0, 10, -12]),
        obj("vcam1", [comp("VirtualCamera", priority=1, offset=list(offset), lookOffset=list(look), **f)],
            position=[0, 10, -12]),
        obj("vcam2", [comp("VirtualCamera", priority=0, offset=list(end_offset), lookOffset=[0, 1, 0], **f)],
            position=[6, 6, 6]),
        obj("viewrig", [comp("ViewrigSwitcher", vcam1="vcam1", vcam2="vcam2")]),
    ]


def launch_scene(game, title, subtitle):
    """Build index 0: splash for 5 s, then the start screen whose first tap loads the stored level."""
    splash = image("splash", 540, 960, W, H, "#1d2433", raycast=False, children=[
        image("splashLogo", 0, 150, 360, 360, GOLD, round_=True, raycast=False),
        label("splashTitle", 0, -120, 900, 160, "haul", size=150, color="#ffffff"),
        label("splashSub", 0, -260, 900, 70, subtitle, size=48, color="#b8c4d6"),
    ])
    main = image("mainMenu", 540, 960, W, H, "#2d6a4f", active=False, extra=[comp("TaptoStart")], children=[
        label("menuTitle", 0, 420, 960, 160, title, size=130, color="#ffffff"),
        label("menuHint", 0, -300, 900, 90, "TAP TO START", size=72, color=GOLD),
    ])
    ui = obj("ui", [comp("Canvas")], [splash, main])
    write("scenes", game + "_launch", {"name": game + "_launch", "objects": [
        obj("launch", [comp("MainSceneManager", vizuridi="splash", Canvas="mainMenu"), comp("SetTallykeep")]),
        obj("mainCamera", [comp("Camera")], position=[0, 5, -10]),
        ui,
    ]})


def flow_level(name, title, home_title=None, home_hint=None):
    """A level that holds only the flow: player state, managers and interface."""
    write("scenes", name, {"name": name, "objects": [
        obj("player", [comp("PlayerController")]),
        *level_managers(),
        *cameras(),
        obj("ground", [comp("MeshRenderer", mesh="plane", size=[8, 1, 8], color="#6fb05a")]),
        obj("sign", [comp("WorldText", text=title, size=1.5, color="#ffffff")], position=[0, 4, 14]),
        hud_instance(home_title=home_title, home_hint=home_hint),
    ]})


if __name__ == "__main__":
    hud_prefab()
