-- wrk script: every request posts a new, correctly encoded score to update_blah.php.
-- The values match the score server's defaults; each wrk thread uses its own range
-- of transaction numbers so that no two posts are alike. TRANS_BASE moves the ranges, so
-- that runs against one database (or two wrk processes at once) post no transaction
-- twice: the server would take the second as a replay and store nothing. wrk itself reports any reply
-- that is not 2xx ("Non-2xx or 3xx responses").

local gameID = "Cbx7Rq4"
local verifyOffset = 29581
local addend = 37

local function encodeText(text, key)
  local weight = 0
  for i = 1, #key do weight = weight + key:byte(i) + addend end
  local parts, total = {}, 0
  for i = 1, #text do
    local n = text:byte(i) + weight
    total = total + n
    parts[#parts + 1] = "." .. n
  end
  return table.concat(parts) .. ".-" .. total
end

local counter = 0
local threadBase = 0
local threads = 0

local transBase = tonumber(os.getenv("TRANS_BASE") or "0")
-- DIFFICULTY: the difficulty code posted to (default 8, Normal).
local difficulty = os.getenv("DIFFICULTY") or "8"

function setup(thread)
  threads = threads + 1
  thread:set("threadBase", transBase + threads * 100000000)
end

function request()
  counter = counter + 1
  local transID = tostring(threadBase + counter)
  local points = 1000 + (counter * 7919) % 500000
  local url = "/update_blah.php?GameName=clatterbox&UserName=Bench%20Player&UserEmail=bench%40example.org"
    .. "&UserCountry=Nowhere&GameID=" .. gameID .. "&TransID=" .. transID
    .. "&UserScore=" .. encodeText(points .. difficulty, transID)
    .. "&UserNameVerify=" .. encodeText(tostring(points + verifyOffset), transID)
    .. "&GameDifficulty=" .. difficulty .. "&GameLevel=" .. (counter % 200 + 1)
  return wrk.format("GET", url)
end

-- With PACE_MS set, each connection waits that long after every reply (a steady load).
local pace = tonumber(os.getenv("PACE_MS") or "0")
if pace > 0 then
  function delay()
    return pace
  end
end
