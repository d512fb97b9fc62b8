-- The menu's News and Feedback buttons (top left of the screen) and their
-- dialogs. News downloads the news file of the network peer
-- (tools/vorn-netpeer, started beside the game) into the data folder, with a
-- bar, a state label and Abort, and shows the news once they are in; Feedback mails the text typed in its edit to
-- the peer, the players' saves attached when the box is ticked. Without the
-- peer both dialogs show the failure.
local log = vorn.lua.GetLog()
local levels = vorn.core.CLogClient
local app = vorn.core.g_Application
local G, g = vorn.gui, vorn.graphics

News = {
    url = "http://127.0.0.1:8780/news.txt",
    fileName = "news.txt",
    mailServer = "127.0.0.1",
    mailTo = "feedback@vorn.invalid",
    mailFrom = "player@vorn.invalid",
}

local DOWNLOAD_STATES = {
    [0] = "Connecting...",
    [1] = "No connection to the news server",
    [2] = "Connected",
    [3] = "Downloading...",
    [4] = "The download failed",
    [5] = "The news, kept in %s:",
    [6] = "Aborted",
}

local MAIL_STATES = {
    [0] = "Connecting...",
    [1] = "No connection to the mail server",
    [2] = "Connected",
    [3] = "Sending...",
    [4] = "Sending failed",
    [5] = "Thank you: the feedback is sent",
    [6] = "Aborted",
}

-- While a dialog runs: its window, its client and what it needs to show.
local news, feedback = nil, nil

local function Control(window, id, class)
    local widget = window.GetWidget(id, true).get()
    return widget and __cast(widget, class)
end

local function SetLabel(window, id, text)
    local label = Control(window, id, G.CLabelWidget)
    if label then label.SetText(text) end
end

-- The data folder's file the news go to.
local function NewsFile()
    return tostring(app.GetAppDataFolder().c_str()) .. "/" .. News.fileName
end

-- A file's path as the player reads it: in the home folder, from "~".
local function PathShown(path)
    local home = os.getenv("HOME")
    if home and home ~= "" and home ~= "/" and path:sub(1, #home + 1) == home .. "/" then
        return "~" .. path:sub(#home + 1)
    end
    return path
end

-- News ----------------------------------------------------------------------

-- The news shown in the dialog: the file's first lines, as many as its box holds.
local NEWS_SHOWN = 2000

local function ShowNewsText()
    local file = io.open(news.file, "rb")
    if not file then return end
    local text = file:read(NEWS_SHOWN) or ""
    file:close()
    SetLabel(news.window, "news_text", (text:gsub("\r", "")))
end

local function ShowDownload()
    if not news then return end
    local state = news.client.GetState()
    local text = DOWNLOAD_STATES[state] or ""
    SetLabel(news.window, "news_state", text:format(PathShown(news.file)))
    if state == 5 and not news.shown then
        news.shown = true
        ShowNewsText()
    end
    local bar = Control(news.window, "news_progress", G.CProgressBarWidget)
    if bar then bar.SetValue(news.client.GetProgress()) end
    -- Abort only while there is a download to abort.
    local abort = Control(news.window, "news_abort", G.CButtonWidget)
    if abort then abort.DisableButton(state ~= 0 and state ~= 2 and state ~= 3) end
    if state ~= news.logged and state ~= 0 and state ~= 2 and state ~= 3 then
        news.logged = state
        log.LogString(levels.Info, "news.lua: download ended with state " .. state)
    end
end

function News.OpenNews(menu)
    local window = MenuSupport.LoadWindow("news_dialog", "news.lua")
    if not window then return end
    local client = G.CreateHTTPClient("news_client", false)
    window.AddWidget(client)
    news = { window = window, client = client, file = NewsFile() }
    client.Get(News.url, news.file, true)
    ShowDownload()
    menu.DoModal(window)
    client.Abort()
    news = nil
end

function OnNewsDialogAction(window, action, sender)
    local id = tostring(sender.GetId())
    action = tostring(action)
    if action == "changed" then
        ShowDownload()
    elseif action == "pressed" and id == "news_abort" and news then
        news.client.Abort()
        ShowDownload()
    elseif action == "pressed" and id == "news_close" then
        window.EndModal(0)
    end
end

newsDialog = MenuSupport.DialogTable("news_close", "OnNewsDialogAction")

-- Feedback ------------------------------------------------------------------

local function ShowMail()
    if not feedback or not feedback.client then return end
    local state = feedback.client.GetState()
    SetLabel(feedback.window, "feedback_state", MAIL_STATES[state] or "")
    if state ~= feedback.logged and state ~= 0 and state ~= 2 and state ~= 3 then
        feedback.logged = state
        log.LogString(levels.Info, "news.lua: feedback ended with state " .. state)
    end
end

local function SendFeedback()
    local edit = Control(feedback.window, "feedback_text", G.CEditWidget)
    local text = edit and tostring(edit.GetText().c_str()) or ""
    if text == "" then
        SetLabel(feedback.window, "feedback_state", "Type something first")
        return
    end
    local attach = Control(feedback.window, "feedback_attach", G.CCheckboxWidget)
    local attachment = ""
    if attach and attach.IsChecked() then
        attachment = tostring(tesk.g_ProfileManager.Instance().GetSavesFolder().c_str()) .. "/saves.xml"
    end
    if not feedback.client then
        feedback.client = G.CSMTPClient("feedback_client")
        feedback.window.AddWidget(feedback.client)
    end
    feedback.logged = nil
    feedback.client.Send(News.mailServer, News.mailTo, News.mailFrom, "Feedback", text, attachment)
    ShowMail()
end

function News.OpenFeedback(menu)
    local window = MenuSupport.LoadWindow("feedback_dialog", "news.lua")
    if not window then return end
    feedback = { window = window }
    -- The text is typed at once: the edit has the keys as the dialog opens.
    local edit = Control(window, "feedback_text", G.CEditWidget)
    if edit then window.SetChildFocused(edit) end
    menu.DoModal(window)
    if feedback.client then feedback.client.Abort() end
    feedback = nil
end

function OnFeedbackDialogAction(window, action, sender)
    local id = tostring(sender.GetId())
    action = tostring(action)
    if action == "changed" then
        ShowMail()
    elseif action == "pressed" and id == "feedback_send" and feedback then
        SendFeedback()
    elseif action == "pressed" and id == "feedback_close" then
        window.EndModal(0)
    end
end

feedbackDialog = MenuSupport.DialogTable("feedback_close", "OnFeedbackDialogAction")

-- The menu ------------------------------------------------------------------

local MENU_BUTTONS = { { id = "news", text = "News", x = -154 }, { id = "feedback", text = "Feedback", x = 14 } }
local MENU_BUTTONS_Y = -120

-- The menu's actions of these buttons; true when the id was one of them.
function News.OnMenuAction(menu, id)
    if id == "news" then
        News.OpenNews(menu)
    elseif id == "feedback" then
        News.OpenFeedback(menu)
    else
        return false
    end
    return true
end

function News.OpenOn(menu)
    local font = app.GetResourceManager().GetFont("white_font_16")
    for _, spec in ipairs(MENU_BUTTONS) do
        menu.AddWidget(MenuSupport.NewMenuButton(font, spec.id, spec.text, spec.x, MENU_BUTTONS_Y))
    end
end
