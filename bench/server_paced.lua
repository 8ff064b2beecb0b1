-- wrk script: each connection waits 1 ms after every reply before its next request, so
-- that the server is measured at a steady load (16 connections give about 7,000
-- requests per second on an idle machine) rather than flat out.
function delay()
  return 1
end
