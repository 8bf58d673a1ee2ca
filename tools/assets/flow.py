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
        # The card the results sit on, so they read against any scene behind the shade.
        image("finishCard", 0, 200, 960, 1000, [0.1, 0.12, 0.17, 0.94], raycast=False, children=[
            image("finishCardBand", 0, 440, 960, 120, [0.85, 0.62, 0.12, 1], raycast=False)]),
        label("finishTitle", 0, 640, 900, 130, "LEVEL COMPLETE", size=88, color="#ffffff"),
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


# What each game's start screen says: its name, what it is, how to play, and its colours.
LAUNCH = {
    "delivery": ("DELIVERY", "Drive a truck down the road and\ndeliver 96 boxes to the store.",
                 ["HOLD anywhere to drive", "LIFT your finger to brake", "slow down at the speed radar",
                  "a crash ends the run"], "#23395b", "#3a7bd5"),
    "idle": ("IDLE ROAD", "Cars loop the road and earn money\nat every gate they pass.",
             ["BUY cars with the shop buttons", "MERGE three equal cars into one",
              "TAP the road to speed them up", "add roads, then the next map"], "#1e4d3a", "#27ae60"),
    "walker": ("WALKER", "Walk around a small town and\nbuy its areas one by one.",
               ["DRAG anywhere to walk", "STAND on a $ price to pay it", "open roads earn more money",
                "open all five areas"], "#4a2c5a", "#e94f37"),
}


def launch_scene(game, title=None, subtitle=None):
    """Build index 0: splash for 5 s, then the start screen whose first tap
    loads the stored level. The start screen says what the game is and how
    it is played; both screens keep their text in the middle 900 px, so they
    read the same in a tall phone and a wide window."""
    name, what, how, dark, accent = LAUNCH[game]
    title = title or name
    subtitle = subtitle or what
    splash = image("splash", 540, 960, W, H, "#1d2433", raycast=False, children=[
        image("splashLogo", 0, 230, 300, 300, GOLD, round_=True, raycast=False, children=[
            label("splashLogoText", 0, 0, 300, 120, "h", size=200, color="#1d2433")]),
        label("splashTitle", 0, -20, 900, 160, "haul", size=150, color="#ffffff"),
        label("splashGame", 0, -170, 900, 90, title, size=72, color=GOLD),
        label("splashSub", 0, -270, 900, 70, "three small games, one finger", size=44, color="#b8c4d6"),
    ])
    steps = []
    for i, line in enumerate(how):
        y = 110 - i * 120
        steps.append(image("menuStep%d" % i, 0, y, 860, 100, [1, 1, 1, 0.10], raycast=False, children=[
            image("menuStepDot%d" % i, -380, 0, 56, 56, accent, round_=True, raycast=False, children=[
                label("menuStepNo%d" % i, 0, 0, 56, 56, str(i + 1), size=36)]),
            label("menuStepText%d" % i, 50, 0, 740, 90, line, size=44, align=-1),
        ]))
    main = image("mainMenu", 540, 960, W, H, dark, active=False, extra=[comp("TaptoStart")], children=[
        label("menuTitle", 0, 640, 960, 170, title, size=140, color="#ffffff"),
        label("menuWhat", 0, 470, 900, 150, subtitle, size=50, color="#dfe6f0"),
        label("menuHowCaption", 0, 260, 900, 70, "HOW TO PLAY", size=44, color=GOLD),
        *steps,
        image("menuStart", 0, -560, 700, 150, accent, raycast=False, children=[
            label("menuHint", 0, 0, 700, 150, "TAP TO START", size=76, color="#ffffff")]),
        label("menuSaved", 0, -700, 900, 60, "your progress is saved on this device", size=36, color="#b8c4d6"),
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
