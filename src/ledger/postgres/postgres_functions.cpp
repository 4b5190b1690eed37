/*
 * Builds the SQL text that puts the pool's rules on a PostgreSQL server: the functions as
 * templates with {NAME} placeholders, and the transition table as rows. The placeholders take
 * their numbers from the same constants and guard and effect bits the C++ rules use, so
 * quenlor_step tests and changes what ApplyStep would. At run time a quenlor_api function calls
 * quenlor_step, which locks the serial's row, walks quenlor_transitions in rule order and applies
 * the first row that fits. Functions and rows therefore belong together: a bit, step name or state
 * name changed in one needs the other installed again. Nothing here talks to a server; both entry
 * points return text for the caller to run.
 */
#include "ledger/postgres/postgres_functions.h"

#include <chrono>
#include <span>
#include <utility>

#include "ledger/pool_rules.h"
#include "ledger/record_fields.h"

namespace quenlor::ledger {

namespace {

// Any fixed number but the schema's: one importer at a time.
constexpr long long kImportLockKey = 0x5155454e4c4f53;

// The helpers the functions share; no bench may call them. The caller is trusted with the
// names, times and clock it gives only when it could write the tables anyway (their owner or a
// superuser: a test's stand-in clock); a bench's login is its bench, the server's now its time.
constexpr const char* kHelpers = R"sql(
CREATE TABLE IF NOT EXISTS quenlor_transitions (rule INTEGER PRIMARY KEY, step TEXT NOT NULL,
  from_states TEXT[] NOT NULL, guards INTEGER NOT NULL, to_state TEXT NOT NULL,
  event TEXT NOT NULL, effects INTEGER NOT NULL);
CREATE SCHEMA IF NOT EXISTS quenlor_api;
CREATE OR REPLACE FUNCTION quenlor_trusted() RETURNS boolean LANGUAGE sql STABLE
  SECURITY DEFINER SET search_path = public, pg_temp
  AS $$ SELECT pg_has_role(session_user, current_user, 'MEMBER') $$;
CREATE OR REPLACE FUNCTION quenlor_now(p_now bigint) RETURNS bigint LANGUAGE sql STABLE
  SECURITY DEFINER SET search_path = public, pg_temp
  AS $$ SELECT CASE WHEN p_now > 0 AND quenlor_trusted() THEN p_now
                    ELSE EXTRACT(EPOCH FROM now())::bigint END $$;
CREATE OR REPLACE FUNCTION quenlor_bench(p_bench text) RETURNS text LANGUAGE sql STABLE
  SECURITY DEFINER SET search_path = public, pg_temp
  AS $$ SELECT CASE WHEN quenlor_trusted() THEN p_bench ELSE session_user::text END $$;
CREATE OR REPLACE FUNCTION quenlor_time(p_seconds bigint) RETURNS text LANGUAGE sql STABLE
  SECURITY DEFINER SET search_path = public, pg_temp
  AS $$ SELECT to_char(to_timestamp(p_seconds) AT TIME ZONE 'UTC',
                       'YYYY-MM-DD"T"HH24:MI:SS"Z"') $$;
CREATE OR REPLACE FUNCTION quenlor_usable_mac(m text) RETURNS boolean LANGUAGE sql IMMUTABLE
  SECURITY DEFINER SET search_path = public, pg_temp
  AS $$ SELECT CASE WHEN m ~ '^[0-9A-Fa-f]{12}$'
    THEN m !~ '^0+$' AND upper(m) !~ '^F+$' AND ('x' || substr(m, 1, 2))::bit(8)::integer % 2 = 0
    ELSE false END $$;

-- One step of the pool's rules on one serial, under its row lock: the first transition of
-- quenlor_transitions that allows it, applied, and its event logged; false when none does.
CREATE OR REPLACE FUNCTION quenlor_step(p_claim text, p_bench text, p_operator text,
  p_now bigint, p_serial text, p_step text, p_address text, p_port integer, p_model text,
  p_box_id text, p_reason text)
RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  r quenlor_pool%ROWTYPE;
  t quenlor_transitions%ROWTYPE;
  v_now bigint := quenlor_now(p_now);
  v_bench text := quenlor_bench(p_bench);
  v_time text := quenlor_time(quenlor_now(p_now));
  v_aged boolean;
  fx integer;
BEGIN
  SELECT * INTO r FROM quenlor_pool WHERE serial = p_serial FOR UPDATE;
  IF NOT FOUND THEN RETURN false; END IF;
  v_aged := COALESCE(r.reserved_at, 0) <= v_now - {LIFETIME};
  FOR t IN SELECT * FROM quenlor_transitions WHERE step = p_step ORDER BY rule LOOP
    CONTINUE WHEN NOT (r.state = ANY (t.from_states))
      OR ((t.guards & {MY_CLAIM}) <> 0 AND NOT (COALESCE(r.claim, '') <> '' AND r.claim = p_claim))
      OR ((t.guards & {LIVE}) <> 0 AND v_aged)
      OR ((t.guards & {AGED}) <> 0 AND NOT v_aged)
      OR ((t.guards & {UNCLAIMED}) <> 0 AND NOT (COALESCE(r.claim, '') = '' OR v_aged))
      OR ((t.guards & {SAME_BOX}) <> 0 AND NOT (p_box_id <> '' AND r.box_id = p_box_id))
      OR ((t.guards & {BOX_FITS}) <> 0 AND NOT (r.box_id = '' OR r.box_id = p_box_id));
    fx := t.effects;
    r.state := t.to_state;
    r.changed := v_time;
    IF (fx & {TAKE_CLAIM}) <> 0 THEN
      r.claim := p_claim; r.reserved_at := v_now; r.bench := v_bench; r.operator := p_operator;
    END IF;
    IF (fx & {DROP_CLAIM}) <> 0 THEN r.claim := NULL; r.reserved_at := NULL; END IF;
    IF (fx & {RENEW_CLAIM}) <> 0 THEN r.reserved_at := v_now; END IF;
    IF (fx & {BIND_BOX}) <> 0 OR ((fx & {KEEP_BOUND_BOX}) <> 0 AND r.box_id = '')
       OR ((fx & {BIND_GIVEN_BOX}) <> 0 AND (p_address <> '' OR p_box_id <> '')) THEN
      r.address := p_address; r.port := p_port; r.model := p_model; r.box_id := p_box_id;
    END IF;
    IF (fx & {CLEAR_BOX}) <> 0 THEN
      r.address := ''; r.port := 0; r.model := ''; r.box_id := '';
    END IF;
    IF (fx & {SET_REASON}) <> 0 THEN r.reason := p_reason; END IF;
    IF (fx & {CLEAR_REASON}) <> 0 THEN r.reason := ''; END IF;
    IF (fx & {INTERRUPTED}) <> 0 THEN r.reason := {INTERRUPTED_TEXT}; END IF;
    IF (fx & {OPERATOR_WORD}) <> 0 THEN r.operator := p_operator; END IF;
    UPDATE quenlor_pool SET state = r.state, bench = r.bench, operator = r.operator,
      address = r.address, port = r.port, model = r.model, box_id = r.box_id,
      changed = r.changed, reason = r.reason, claim = r.claim, reserved_at = r.reserved_at
      WHERE id = r.id;
    INSERT INTO quenlor_pool_events (time, serial, event, bench, operator, address, port, model,
      box_id, reason) VALUES (v_time, r.serial, t.event, v_bench, p_operator, r.address, r.port,
      r.model, r.box_id, r.reason);
    RETURN true;
  END LOOP;
  RETURN false;
END $$;

CREATE OR REPLACE FUNCTION quenlor_expire(p_claim text, p_bench text, p_operator text,
  p_now bigint) RETURNS integer LANGUAGE plpgsql SECURITY DEFINER
  SET search_path = public, pg_temp AS $$
DECLARE v_serial text; v_count integer := 0;
BEGIN
  FOR v_serial IN SELECT serial FROM quenlor_pool WHERE state = 'reserved'
      AND reserved_at <= quenlor_now(p_now) - {LIFETIME} ORDER BY id FOR UPDATE SKIP LOCKED LOOP
    IF quenlor_step(p_claim, p_bench, p_operator, p_now, v_serial, 'expire', '', 0, '', '', '')
    THEN v_count := v_count + 1; END IF;
  END LOOP;
  RETURN v_count;
END $$;
)sql";

// What a bench may call: every change of the pool, the records and the leases. The first four
// arguments of each are the caller's claim token, bench, operator and (trusted callers only) a
// stand-in clock's seconds, 0 for the server's.
constexpr const char* kApi = R"sql(
CREATE OR REPLACE FUNCTION quenlor_api.import(p_serials text[]) RETURNS integer[]
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE v text; added integer := 0; already integer := 0; clash integer := 0; bad integer := 0;
BEGIN
  -- One importer at a time: two lists at once must not each pass the clash check with the
  -- other's MAC. An advisory lock, so that a burn never waits for an import.
  PERFORM pg_advisory_xact_lock({IMPORT_LOCK});
  FOREACH v IN ARRAY p_serials LOOP
    v := upper(v);
    IF NOT quenlor_usable_mac(right(v, 12)) THEN bad := bad + 1;
    ELSIF EXISTS (SELECT 1 FROM quenlor_pool WHERE serial = v) THEN already := already + 1;
    ELSIF EXISTS (SELECT 1 FROM quenlor_pool WHERE mac_key = right(v, 12)) THEN clash := clash + 1;
    ELSE
      INSERT INTO quenlor_pool (serial, mac_key) VALUES (v, right(v, 12));
      added := added + 1;
    END IF;
  END LOOP;
  RETURN ARRAY[added, already, clash, bad];
END $$;

CREATE OR REPLACE FUNCTION quenlor_api.take(p_claim text, p_bench text, p_operator text,
  p_now bigint, p_count integer) RETURNS SETOF text
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE v_serial text;
BEGIN
  PERFORM quenlor_expire(p_claim, p_bench, p_operator, p_now);
  -- SKIP LOCKED: a row another bench is taking right now is passed over, not waited for.
  FOR v_serial IN SELECT serial FROM quenlor_pool WHERE state = 'free' ORDER BY id
      LIMIT p_count FOR UPDATE SKIP LOCKED LOOP
    IF quenlor_step(p_claim, p_bench, p_operator, p_now, v_serial, 'reserve', '', 0, '', '', '')
    THEN RETURN NEXT v_serial; END IF;
  END LOOP;
END $$;

CREATE OR REPLACE FUNCTION quenlor_api.take_held(p_claim text, p_bench text, p_operator text,
  p_now bigint, p_address text, p_port integer, p_model text, p_box_id text) RETURNS text
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE v_serial text;
BEGIN
  IF p_box_id = '' THEN RETURN NULL; END IF;
  FOR v_serial IN SELECT serial FROM quenlor_pool WHERE box_id = p_box_id
      AND state IN ('sent', 'held') ORDER BY id FOR UPDATE SKIP LOCKED LOOP
    IF quenlor_step(p_claim, p_bench, p_operator, p_now, v_serial, 'reserve_held', p_address,
                    p_port, p_model, p_box_id, '') THEN RETURN v_serial; END IF;
  END LOOP;
  RETURN NULL;
END $$;

CREATE OR REPLACE FUNCTION quenlor_api.claim(p_claim text, p_bench text, p_operator text,
  p_now bigint, p_serial text, p_address text, p_port integer, p_model text, p_box_id text)
  RETURNS TABLE (o_claimed boolean, o_serial text, o_state text, o_bench text,
    o_operator text, o_address text, o_port integer, o_model text, o_changed text,
    o_reason text, o_box_id text)
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE r quenlor_pool%ROWTYPE;
BEGIN
  PERFORM quenlor_expire(p_claim, p_bench, p_operator, p_now);
  SELECT * INTO r FROM quenlor_pool WHERE serial = p_serial FOR UPDATE;
  IF NOT FOUND THEN RETURN; END IF;
  RETURN QUERY SELECT quenlor_step(p_claim, p_bench, p_operator, p_now, p_serial, 'claim',
    p_address, p_port, p_model, p_box_id, ''), r.serial, r.state, r.bench, r.operator,
    r.address, r.port, r.model, r.changed, r.reason, r.box_id;
END $$;

CREATE OR REPLACE FUNCTION quenlor_api.mark_sent(p_claim text, p_bench text, p_operator text,
  p_now bigint, p_serial text, p_address text, p_port integer, p_model text, p_box_id text)
  RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  -- Not a pool serial: the operator's own, nobody else's to take.
  IF NOT EXISTS (SELECT 1 FROM quenlor_pool WHERE serial = p_serial) THEN RETURN true; END IF;
  RETURN quenlor_step(p_claim, p_bench, p_operator, p_now, p_serial, 'mark_sent', p_address,
                      p_port, p_model, p_box_id, '');
END $$;

CREATE OR REPLACE FUNCTION quenlor_api.step(p_claim text, p_bench text, p_operator text,
  p_now bigint, p_serial text, p_step text, p_reason text) RETURNS boolean
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  -- The operator's words and a burn's end; the other steps have functions of their own.
  IF p_step NOT IN ('mark_burnt', 'release', 'release_held', 'retire') THEN
    RAISE EXCEPTION 'not a step of its own: %', p_step USING ERRCODE = '22023';
  END IF;
  RETURN quenlor_step(p_claim, p_bench, p_operator, p_now, p_serial, p_step, '', 0, '', '',
                      p_reason);
END $$;

CREATE OR REPLACE FUNCTION quenlor_api.expire(p_claim text, p_bench text, p_operator text,
  p_now bigint) RETURNS integer LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp
  AS $$ SELECT quenlor_expire(p_claim, p_bench, p_operator, p_now) $$;

-- A record and its pool change, in the caller's transaction. A bench's record is its login's,
-- at the server's time; the operator is the name the bench gives (a person the server cannot
-- know).
CREATE OR REPLACE FUNCTION quenlor_api.record(p_claim text, p_bench text, p_operator text,
  p_now bigint, p_change text, {RECORD_PARAMETERS}) RETURNS void
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  IF p_change NOT IN ('none', 'mark_burnt', 'release', 'hold') THEN
    RAISE EXCEPTION 'not a record''s pool change: %', p_change USING ERRCODE = '22023';
  END IF;
  INSERT INTO quenlor_records ({RECORD_COLUMNS}, serial_key) VALUES (
    CASE WHEN quenlor_trusted() THEN p_time ELSE quenlor_time(quenlor_now(0)) END,
    quenlor_bench(p_record_bench), {RECORD_VALUES}, upper(p_serial));
  IF p_change <> 'none' THEN
    PERFORM quenlor_step(p_claim, p_bench, p_operator, p_now, upper(p_serial), p_change,
                         p_address, p_port, p_model, p_box_id, p_detail);
  END IF;
END $$;

CREATE OR REPLACE FUNCTION quenlor_api.take_lease(p_claim text, p_now bigint, p_key text)
  RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE v_now bigint := quenlor_now(p_now); v_holder text; v_at bigint;
BEGIN
  SELECT holder, taken_at INTO v_holder, v_at FROM quenlor_leases WHERE key = p_key FOR UPDATE;
  IF NOT FOUND THEN
    -- Two benches inserting at once: one row wins, the other finds it there.
    INSERT INTO quenlor_leases VALUES (p_key, p_claim, v_now) ON CONFLICT (key) DO NOTHING;
    RETURN FOUND;
  END IF;
  IF v_holder = '' OR v_holder = p_claim OR v_at <= v_now - {LEASE_LIFETIME} THEN
    UPDATE quenlor_leases SET holder = p_claim, taken_at = v_now WHERE key = p_key;
    RETURN true;
  END IF;
  RETURN false;
END $$;

CREATE OR REPLACE FUNCTION quenlor_api.drop_lease(p_claim text, p_key text) RETURNS void
  LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp
  AS $$ UPDATE quenlor_leases SET holder = '' WHERE key = p_key AND holder = p_claim $$;

-- Everything the functions made belongs to the tables' owner and to nobody else until the
-- administrator grants it (see docs/administration.md).
DO $$
DECLARE f regprocedure;
  o name := (SELECT pg_get_userbyid(relowner) FROM pg_class WHERE oid = 'quenlor_meta'::regclass);
BEGIN
  EXECUTE format('ALTER SCHEMA quenlor_api OWNER TO %I', o);
  EXECUTE format('ALTER TABLE quenlor_transitions OWNER TO %I', o);
  FOR f IN SELECT p.oid::regprocedure FROM pg_proc p
      WHERE p.pronamespace = 'quenlor_api'::regnamespace
         OR (p.pronamespace = 'public'::regnamespace AND p.proname LIKE 'quenlor\_%') LOOP
    EXECUTE format('ALTER FUNCTION %s OWNER TO %I', f, o);
    EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f);
  END LOOP;
END $$;
)sql";

// Replaces every {name} in the text with the value; a name that does not occur leaves the text as
// it is. The braces are part of the key, so LIFETIME does not touch {LEASE_LIFETIME}, nor
// INTERRUPTED the longer {INTERRUPTED_TEXT}. Other braces in the SQL, such as the {12} of a
// regular expression, stay because no placeholder has that name.
void FillIn(std::string& text, const std::string& name, const std::string& value) {
    const std::string key = "{" + name + "}";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
        text.replace(at, key.size(), value);
        // Go on behind the inserted value: were the search to start at its beginning, a value
        // containing its own key would be replaced without end.
        at += value.size();
    }
}

// Makes a SQL string literal, outer quotes included, by doubling each single quote: it's becomes
// 'it''s'. Backslashes are copied unchanged, which is right for a plain literal as long as
// standard_conforming_strings is on, PostgreSQL's default.
std::string SqlText(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return quoted + "'";
}

// The spelling of a step on the server. PostgresTransitionRows writes it into the step column, and
// the SQL functions pass the same words to quenlor_step as literals ('reserve', 'expire' and so
// on). A word changed here alone would match no row there, and the step would be refused as if the
// rules forbade it.
const char* SqlStepName(PoolStep step) {
    switch (step) {
        case PoolStep::Reserve:
            return "reserve";
        case PoolStep::ReserveHeld:
            return "reserve_held";
        case PoolStep::Claim:
            return "claim";
        case PoolStep::MarkSent:
            return "mark_sent";
        case PoolStep::MarkBurnt:
            return "mark_burnt";
        case PoolStep::Release:
            return "release";
        case PoolStep::Hold:
            return "hold";
        case PoolStep::Expire:
            return "expire";
        case PoolStep::ReleaseHeld:
            return "release_held";
        case PoolStep::Retire:
            return "retire";
    }
    // Reached only by a value that is none of the enumerators, since each case returns. Leaving
    // out a default lets the compiler warn when a new step has no word yet.
    return "";
}

// The record's parameters and values in the order of its fields; time and bench are the
// function's own to set. Its bench and operator are p_record_*: p_bench and p_operator are the
// caller's, for the pool's event.
void FillRecordParts(std::string& sql) {
    // Both lists grow in one pass over the field names, so the parameters keep the order in which
    // AddRecords passes its values, and the values keep the order of the columns they go into.
    std::string parameters;
    std::string values;
    for (std::size_t i = 0; i < kRecordFieldNames.size(); ++i) {
        const std::string name = kRecordFieldNames[i];
        // The function's body refers to these generated names directly (p_time, p_record_bench,
        // p_serial, p_detail and others), so renaming a record field means changing the body in
        // kApi as well. Without the longer prefix, bench and operator would declare p_bench and
        // p_operator twice, which PostgreSQL rejects.
        std::string parameter = name == "bench" || name == "operator" ? "p_record_" : "p_";
        parameter.append(name);
        const FieldKind kind = RecordFieldKind(i);
        // One declaration for each field, separated by commas: a field port of kind Number adds
        // p_port integer. A kind that is neither Number nor Flag is declared as text.
        parameters.append(i == 0 ? "" : ", ").append(parameter).append(" ");
        parameters.append(kind == FieldKind::Number ? "integer"
                          : kind == FieldKind::Flag ? "boolean"
                                                    : "text");
        // The INSERT already writes its own expressions for time and bench ahead of this list, so
        // adding them here would give it two values too many. For the same reason
        // RecordColumnList() has to start with time and then bench: the values are matched to the
        // columns by position alone.
        if (name != "time" && name != "bench") {
            // The comma depends on whether the list is still empty, not on i: the fields skipped
            // above would otherwise let it begin with a comma, right after the one the template
            // has in front of the placeholder.
            values.append(values.empty() ? "" : ", ").append(parameter);
        }
    }
    FillIn(sql, "RECORD_PARAMETERS", parameters);
    FillIn(sql, "RECORD_COLUMNS", RecordColumnList());
    FillIn(sql, "RECORD_VALUES", values);
}

}  // namespace

// The helpers come first because the second part builds on them: they create the schema
// quenlor_api, and PostgreSQL checks the body of a function in plain SQL when it is created, so
// quenlor_api.expire needs quenlor_expire to exist. The block at the end of kApi, which hands over
// ownership and revokes EXECUTE, has to stay last, as it reaches only functions that exist by
// then.
std::string PostgresFunctionsSql() {
    std::string sql = std::string(kHelpers) + kApi;
    // Each placeholder with the bit it stands for. kSameBox is 1 << 4, so the test on {SAME_BOX}
    // reads (t.guards & 16) <> 0 on the server. A guard and an effect may share a number (kMyClaim
    // and kTakeClaim are both 1) because the table keeps them in separate columns. kAlways needs
    // no entry: with guards 0 every test is skipped. A new guard or effect needs a line here and
    // its own branch in quenlor_step.
    const std::pair<const char*, unsigned> bits[] = {
        {"MY_CLAIM", kMyClaim},
        {"LIVE", kLive},
        {"AGED", kAged},
        {"UNCLAIMED", kUnclaimed},
        {"SAME_BOX", kSameBox},
        {"BOX_FITS", kBoxFits},
        {"TAKE_CLAIM", kTakeClaim},
        {"DROP_CLAIM", kDropClaim},
        {"RENEW_CLAIM", kRenewClaim},
        {"BIND_BOX", kBindBox},
        {"KEEP_BOUND_BOX", kKeepBoundBox},
        {"BIND_GIVEN_BOX", kBindGivenBox},
        {"CLEAR_BOX", kClearBox},
        {"SET_REASON", kSetReason},
        {"CLEAR_REASON", kClearReason},
        {"INTERRUPTED", kInterrupted},
        {"OPERATOR_WORD", kOperatorWord},
    };
    for (const auto& [name, bit] : bits) {
        FillIn(sql, name, std::to_string(bit));
    }
    // The template has no quotes around this placeholder; SqlText supplies them.
    FillIn(sql, "INTERRUPTED_TEXT", SqlText(kReasonInterrupted));
    // Whole seconds, the unit of reserved_at. The server counts a claim as aged when reserved_at
    // <= now - lifetime: with a lifetime of 600, a claim made at 1000 is live at 1599 and aged at
    // 1600. A row without a claim time counts as 0 and so as aged.
    FillIn(sql, "LIFETIME", std::to_string(std::chrono::seconds(kReservationLifetime).count()));
    // Compared with taken_at in the same way, so a lease can be taken over from the very second
    // its lifetime is reached.
    FillIn(sql, "LEASE_LIFETIME", std::to_string(std::chrono::seconds(kLeaseLifetime).count()));
    // Written out in decimal. The number is too large for a 32-bit integer, so PostgreSQL picks
    // the form of pg_advisory_xact_lock that takes one bigint; the lock then lasts until the
    // importing transaction ends.
    FillIn(sql, "IMPORT_LOCK", std::to_string(kImportLockKey));
    FillRecordParts(sql);
    return sql;
}

// Writes the table anew, each rule numbered by its index. quenlor_step reads the rows ORDER BY
// rule and stops at the first that fits, so the order of PoolTransitions() decides on the server
// too. The old rows must go first because their numbers would collide with the new ones on the
// primary key. Until the INSERT is done the table allows no step, so both statements belong in one
// transaction. The table needs at least one transition, or VALUES would have nothing after it.
std::string PostgresTransitionRows() {
    std::string sql = "DELETE FROM quenlor_transitions;\nINSERT INTO quenlor_transitions VALUES ";
    const std::span<const Transition> table = PoolTransitions();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Transition& t = table[i];
        // A PostgreSQL array literal for from_states. The opening brace is already one character,
        // hence the size() > 1 test for whether a name precedes and a comma is due.
        std::string from = "{";
        // Retired is taken as the highest state: one numbered after it would be left out of
        // from_states, and the server would refuse steps that ApplyStep allows.
        for (unsigned state = 0; state <= static_cast<unsigned>(PoolState::Retired); ++state) {
            // The reverse of StateBit: state 2 has the bit 4, so a From of 5 (binary 101) names
            // the states 0 and 2.
            if ((t.From & (1U << state)) != 0U) {
                // quenlor_step compares these names with the state column as text, so they have to
                // be the spelling the pool table stores.
                from.append(from.size() > 1 ? "," : "")
                    .append(PoolStateName(static_cast<PoolState>(state)));
            }
        }
        // The INSERT names no columns, so the values follow the order of CREATE TABLE
        // quenlor_transitions in kHelpers: rule, step, from_states, guards, to_state, event,
        // effects. A column added or moved there has to be matched here.
        sql.append(i == 0 ? "(" : ",\n  (").append(std::to_string(i)).append(", ");
        sql.append(SqlText(SqlStepName(t.Step))).append(", ").append(SqlText(from + "}"));
        sql.append(", ").append(std::to_string(t.When)).append(", ");
        sql.append(SqlText(PoolStateName(t.To))).append(", ").append(SqlText(t.Event));
        sql.append(", ").append(std::to_string(t.Effects)).append(")");
    }
    return sql + ";\n";
}

}  // namespace quenlor::ledger
